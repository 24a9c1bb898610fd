// Every page of the real program on a machine that runs none of the services it speaks to, and
// no simulated device: each page opens and says what it cannot reach, none shows anything of the
// simulated device, and nothing writes a simulated device document.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;

// Names the simulated device's seed gives its networks, devices, printers, jobs, batteries,
// firmware, audio and image: none of them exists on the test's machine.
constexpr const char* kSimulatedNames[] = {
    "Harbour Lab",      "Flat 4B",        "DIRECT-7F-Office LaserJet", "Office WireGuard",
    "Vodafone NL",      "Fibocom L850-GL", "WH-1000XM4",               "JBL Flip 6",
    "MX Keys",          "Galaxy Buds2",   "DELL U2720Q",               "Brother MFC-L3770CDW",
    "HP LaserJet Pro",  "Quarterly report.pdf", "Back-UPS ES 700",     "Thunderbolt Controller",
    "Embedded Controller", "Yeti Stereo Microphone", "Lo-fi Beats",    "Jitsi Meet",
    "Mirn 42.20261201.0"};

TEST(OnTheMachine, EveryPageOpensWithoutInventingAnythingAndNoSimulatedDeviceIsWritten) {
    mirn::testing::MockSystemBus system_bus;  // a system bus on which no service runs
    ASSERT_FALSE(system_bus.address().empty()) << system_bus.error();
    testing::RunningApp app;
    const std::filesystem::path runtime = app.home() / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ASSERT_TRUE(app.launch(std::chrono::seconds(20),
                           {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + system_bus.address(),
                            "XDG_RUNTIME_DIR=" + runtime.string(),
                            "PIPEWIRE_RUNTIME_DIR=" + runtime.string()}))
        << app.error();

    std::vector<std::pair<std::string, std::string>> rows;  // title, id
    testing::each_node(testing::accessibility(app), [&](const json& node) {
        if (node["role"] == "list_item" && node["id"].is_string()) {
            rows.emplace_back(node["label"].get<std::string>(), node["id"].get<std::string>());
        }
    });
    ASSERT_EQ(rows.size(), 22u);

    for (const auto& [title, id] : rows) {
        SCOPED_TRACE(title);
        const json pressed = testing::activate(app, id, "click", "");
        ASSERT_EQ(pressed["state"], "completed") << pressed;
        const auto tree = testing::settled_page(app, title);
        ASSERT_TRUE(tree.has_value()) << "the page did not open";
        const std::string text = tree->dump();
        for (const char* name : kSimulatedNames) {
            EXPECT_EQ(text.find(name), std::string::npos) << name;
        }
        std::string frame = "settings-window-machine-";
        for (const char c : title) {
            const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0;
            if (plain) frame += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            else if (frame.back() != '-') frame += '-';
        }
        EXPECT_TRUE(testing::save_frame(app, frame)) << frame;
    }

    EXPECT_TRUE(app.snapshot().has_value()) << "the program no longer answers";
    for (const auto& document : {app.home() / "state" / "mirn" / "device.json",
                                 app.home() / "state" / "device.json"}) {
        EXPECT_FALSE(std::filesystem::exists(document)) << document;
    }
}

}  // namespace
}  // namespace settings
