// The X display the window shows on goes away under the program: it ends as a closed window's
// program does, its helpers ended and its background work given its time, also while a worker
// waits on a helper program that does not end by itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {

// systemd's tool on a machine where enabling a unit hangs: it tells the timer's state, and
// every change waits far longer than the 30 s the program gives it.
constexpr const char* kHangingSystemctl =
    "#!/bin/sh\n"
    "echo \"systemctl $*\" >> \"${0%/*}/calls.log\"\n"
    "[ \"$1\" = is-enabled ] && { echo disabled; exit 0; }\n"
    "echo $$ > \"${0%/*}/systemctl.pid\"\n"
    "exec /bin/sleep 600\n";

TEST(LostDisplay, TheProgramEndsWhileAWorkerWaitsOnAHelperThatDoesNotEnd) {
    testing::Xvfb x;
    ASSERT_FALSE(x.display().empty());
    testing::RunningApp app;
    app.answer_fake("bootc", R"({"status":{"staged":null,"rollback":null}})", 0);
    std::ofstream(app.fakes_folder() / "systemctl", std::ios::trunc) << kHangingSystemctl;
    ASSERT_TRUE(app.start(x.display(), {"MIRN_DEVICE_STATE="}));
    ASSERT_TRUE(app.wait_ready()) << app.error();
    const nlohmann::json opened =
        testing::finished(app, testing::invoke(app, "settings.section:updates", "open", "{}"));
    ASSERT_EQ(opened["state"], "completed") << opened;
    ASSERT_TRUE(testing::shows_soon(app, "Automatic updates"));
    const nlohmann::json pressed = testing::activate(app, "updates.auto", "click", "");
    ASSERT_EQ(pressed["state"], "pending") << pressed;
    ASSERT_TRUE(testing::becomes([&] {
        for (const std::string& call : app.fake_calls()) {
            if (call.starts_with("systemctl enable")) return true;
        }
        return false;
    }));

    x.stop();
    // Signal 0 sends nothing: this only waits for the program to end by itself. The bound only
    // ends a test that would otherwise wait out the helper's 30 s.
    const std::optional<int> status = app.end(0, std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "the program still runs 20 s after its display went away";
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    // The helper went with it, as with a closed window.
    pid_t helper = 0;
    std::ifstream(app.fakes_folder() / "systemctl.pid") >> helper;
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(testing::becomes([&] { return ::kill(helper, 0) != 0; }))
        << "the helper " << helper << " still runs";
}

}  // namespace
}  // namespace settings
