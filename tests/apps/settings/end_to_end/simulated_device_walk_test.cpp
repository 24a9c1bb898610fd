// Every change the real program offers, driven on a simulated device: nothing of it reaches the
// machine. Every program the areas may run is a logging fake and the whole PATH, and the system
// bus is one of the test's own with nothing on it, watched by a monitor: no program runs to
// change anything, and no call reaches the system bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;

// The programs of the machine the areas know of, besides the runner's own fakes: the sound
// server's tools, the scanner and mount tools, the privilege prompt and the helpers it runs, the
// companion tools, and the tools a desktop has for what the program speaks to over a bus.
constexpr const char* kMachinePrograms[] = {"wpctl",          "pw-dump",
                                            "pw-metadata",    "pw-cat",
                                            "pw-play",        "canberra-gtk-play",
                                            "scanimage",      "findmnt",
                                            "pkexec",         "mirn-model-manager",
                                            "mirn-enroll",    "mirn-relay-admin",
                                            "mirn-workspace", "mirn-identity-backup",
                                            "mirn-disks",     "mirn-backups",
                                            "corvane",        "xrandr",
                                            "lpadmin",        "lpstat",
                                            "nmcli",          "bluetoothctl",
                                            "timedatectl",    "localectl",
                                            "hostnamectl",    "loginctl",
                                            "busctl",         "gsettings",
                                            "setxkbmap",      "useradd",
                                            "usermod",        "userdel",
                                            "passwd",         "chpasswd",
                                            "mmcli",          "powerprofilesctl",
                                            "brightnessctl",  "rfkill",
                                            "xdg-open"};

// What a generic caller would send to an action whose input is described by `input`: the last
// choice, true for a switch, a middle value for a number, a short text for the rest.
json arguments_for(const json& input) {
    json args = json::object();
    const json properties = input.value("properties", json::object());
    for (const auto& [name, schema] : properties.items()) {
        const std::string type = schema.value("type", "");
        if (schema.contains("enum") && schema["enum"].is_array() && !schema["enum"].empty()) {
            args[name] = schema["enum"].back();
        } else if (type == "boolean") {
            args[name] = true;
        } else if (type == "number" || type == "integer") {
            const double low = schema.value("minimum", 0.0);
            const double high = schema.value("maximum", low + 1.0);
            args[name] = type == "integer" ? json(static_cast<long long>((low + high) / 2))
                                           : json((low + high) / 2);
        } else {
            args[name] = "Walk 7";
        }
    }
    return args;
}

// The programs the walk may see run: they only read or open a window of their own (the person's
// model list, the root file system's device for the security report, the companion tools Storage
// opens), and change nothing.
constexpr const char* kReadingOrOpening[] = {"mirn-model-manager snapshot --format json",
                                             "findmnt -no SOURCE /", "mirn-disks ",
                                             "mirn-backups "};

// bootc's status of a machine booted from an image: on the machine it is the system's updates.
constexpr const char* kImageStatus =
    R"({"apiVersion": "org.containers.bootc/v1", "status": {"booted": {"image": {"image": )"
    R"({"image": "quay.io/mirn/os:42.20261201"}}}, "staged": {"image": {"image": )"
    R"({"image": "quay.io/mirn/os:42.20261212"}}}}})";

// Every resource of the tree, children included.
void each_resource(const json& list, const std::function<void(const json&)>& visit) {
    for (const json& resource : list) {
        visit(resource);
        each_resource(resource.value("children", json::array()), visit);
    }
}

// The method calls the monitor saw after `offset` bytes of its log, but for the greeting every
// new connection sends the bus (the window system's library opens a connection it does not use
// here): a call to a service, or any other question to the bus, such as whether a service runs.
std::vector<std::string> method_calls(const std::filesystem::path& log, std::size_t offset) {
    const std::string text = testing::read_text(log);
    std::vector<std::string> calls;
    std::size_t at = std::min(offset, text.size());
    while ((at = text.find("method call", at)) != std::string::npos) {
        std::string call = text.substr(at, text.find('\n', at) - at);
        const bool greeting = call.find("destination=org.freedesktop.DBus ") != std::string::npos &&
                              call.ends_with("member=Hello");
        if (!greeting) calls.push_back(std::move(call));
        ++at;
    }
    return calls;
}

TEST(OnASimulatedDevice, NoChangeRunsAProgramOfTheMachineOrCallsTheSystemBus) {
    mirn::testing::MockSystemBus system_bus;  // nothing runs on it
    ASSERT_FALSE(system_bus.address().empty()) << system_bus.error();
    testing::RunningApp app;
    for (const char* program : kMachinePrograms) app.add_fake(program);
    // A bootc that answers must not make the simulated device's updates the machine's.
    app.answer_fake("bootc", kImageStatus, 0);

    // The monitor's log; it is ready once it shows a call of the test's own.
    const std::filesystem::path log = app.home() / "system-bus.log";
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(log_fd, 0);
    testing::Child monitor(
        {"/usr/bin/stdbuf", "-oL", "/usr/bin/dbus-monitor", "--address", system_bus.address()},
        {"PATH=/usr/bin:/bin"}, log_fd);
    ::close(log_fd);
    ASSERT_TRUE(monitor.started());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    try {
        (void)system_bus.proxy("org.freedesktop.DBus", "/org/freedesktop/DBus")
            ->getProperty("Features")
            .onInterface("org.freedesktop.DBus");
    } catch (const sdbus::Error&) {
    }
    ASSERT_TRUE(testing::becomes([&] {
        return testing::read_text(log).find("member=Get") != std::string::npos;
    })) << "the monitor never saw the bus";
    const std::size_t before = testing::read_text(log).size();

    ASSERT_TRUE(app.launch(
        std::chrono::seconds(20),
        {"PATH=" + app.fakes_folder().string(), "DBUS_SYSTEM_BUS_ADDRESS=" + system_bus.address()}))
        << app.error();

    std::string resources;
    app.proxy()
        .callMethod("Resources")
        .onInterface(testing::RunningApp::kInterface)
        .storeResultsTo(resources);
    const json tree = json::parse(resources);
    std::size_t driven = 0;
    each_resource(tree.is_array() ? tree : tree.value("resources", json::array()),
                  [&](const json& resource) {
                      const std::string id = resource.value("id", "");
                      for (const json& action : resource.value("actions", json::array())) {
                          const std::string name = action.value("id", "");
                          SCOPED_TRACE(id + " " + name);
                          const json args = arguments_for(action.value("input", json::object()));
                          json outcome = testing::invoke(app, id, name, args.dump());
                          if (outcome["state"] == "pending") {
                              outcome = testing::settled(app, outcome["invocation"]);
                          }
                          ++driven;
                      }
                  });
    EXPECT_GT(driven, 100U);
    EXPECT_TRUE(app.snapshot().has_value()) << "the program no longer answers";

    std::vector<std::string> changing = app.fake_calls();
    std::erase_if(changing, [](const std::string& call) {
        return std::ranges::find(kReadingOrOpening, call) != std::end(kReadingOrOpening);
    });
    EXPECT_EQ(changing, std::vector<std::string>{});
    EXPECT_EQ(method_calls(log, before), std::vector<std::string>{});
}

}  // namespace
}  // namespace settings
