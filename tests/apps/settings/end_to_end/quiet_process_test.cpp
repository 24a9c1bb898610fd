// The program neither wakes nor lingers for nothing: an idle window sleeps until something
// happens, and a signal to end it ends it promptly whatever the desktop's accessibility bus does.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/running_app.hpp"

namespace settings {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How often the threads of `pid` went to sleep, which each wake-up ends in.
long sleeps_of(pid_t pid) {
    long total = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            constexpr std::string_view kKey = "voluntary_ctxt_switches:";
            if (line.starts_with(kKey)) total += std::stol(line.substr(kKey.size()));
        }
    }
    return total;
}

// A new user's window, with nothing of its own under the configuration folder yet, left alone:
// it sleeps until something happens. The settings document's watch looked again every second.
TEST(QuietProcess, AnIdleWindowSleeps) {
    // The quiet window's one release of free memory, and the odd timer of the libraries below.
    constexpr long kIdleWakeups = 2;
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    ASSERT_FALSE(std::filesystem::exists(app.home() / "config" / "mirn"));
    // The start's own work ends, and nothing asks the window anything from here on.
    std::this_thread::sleep_for(3s);
    const long before = sleeps_of(app.pid());
    std::this_thread::sleep_for(5s);
    EXPECT_LE(sleeps_of(app.pid()) - before, kIdleWakeups);
}

// Owns the accessibility names on the program's session bus and answers nothing: a launcher that
// never says where the accessibility bus is, or one that names this same bus, where the registry
// never answers.
class SilentAccessibility {
  public:
    SilentAccessibility(const std::string& bus, bool registry)
        : connection_(sdbus::createSessionBusConnectionWithAddress(bus)) {
        connection_->requestName("org.a11y.Bus");
        auto& launcher = add("/org/a11y/bus");
        launcher.registerMethod("GetAddress")
            .onInterface("org.a11y.Bus")
            .implementedAs([this, bus, registry](sdbus::Result<std::string>&& result) {
                if (registry) {
                    result.returnResults(bus);
                } else {
                    keep(std::move(result));
                }
            });
        launcher.finishRegistration();
        if (registry) {
            connection_->requestName("org.a11y.atspi.Registry");
            add("/org/a11y/atspi/registry")
                .registerMethod("GetRegisteredEvents")
                .onInterface("org.a11y.atspi.Registry")
                .implementedAs([this](Unanswered&& result) { keep(std::move(result)); });
            objects_.back()->finishRegistration();
            add("/org/a11y/atspi/registry/deviceeventcontroller")
                .registerMethod("GetKeystrokeListeners")
                .onInterface("org.a11y.atspi.DeviceEventController")
                .implementedAs([this](Unanswered&& result) { keep(std::move(result)); });
            objects_.back()->finishRegistration();
        }
        connection_->enterEventLoopAsync();
    }
    ~SilentAccessibility() { connection_->leaveEventLoop(); }

    // Whether a call is being kept waiting.
    bool holding() const { return held_.load(); }

  private:
    using Unanswered = sdbus::Result<std::vector<sdbus::Struct<std::string, std::string>>>;

    sdbus::IObject& add(const std::string& path) {
        objects_.push_back(sdbus::createObject(*connection_, path));
        return *objects_.back();
    }
    template <class Result>
    void keep(Result&& result) {
        kept_.push_back(std::make_shared<Result>(std::move(result)));
        held_ = true;
    }

    std::unique_ptr<sdbus::IConnection> connection_;
    std::vector<std::unique_ptr<sdbus::IObject>> objects_;
    std::vector<std::shared_ptr<void>> kept_;  // the calls never answered
    std::atomic<bool> held_{false};
};

// Ending the program while its screen reader bridge waits for a call to the accessibility bus:
// it ended only when the call gave up, 5 s later (10 s for two calls to a silent registry).
TEST(QuietProcess, EndsPromptlyWhateverTheAccessibilityBusDoes) {
    // Well before the 5 s a call to the accessibility bus may wait.
    constexpr auto kEndWithin = 2500ms;
    struct Case {
        const char* name;
        bool registry;
    };
    for (const Case& c : {Case{"a silent launcher", false}, Case{"a silent registry", true}}) {
        SCOPED_TRACE(c.name);
        testing::RunningApp app;
        SilentAccessibility silent(app.address(), c.registry);
        ASSERT_TRUE(app.launch(20s, {"NO_AT_BRIDGE=0"})) << app.error();
        const auto limit = Clock::now() + 20s;
        while (!silent.holding() && Clock::now() < limit) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(silent.holding()) << "the program never asked the accessibility bus";
        const auto asked = Clock::now();
        const auto status = app.end(SIGTERM, 30s);
        const auto took = Clock::now() - asked;
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        EXPECT_LT(took, kEndWithin)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
}

}  // namespace
}  // namespace settings
