// The display transaction of the simulated device: applied, kept, reverted, rejected, and
// restored at its deadline by whoever comes first.
#include "settings_store/hardware/display_transaction.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "display_test_support.hpp"
#include "support/private_home.hpp"

namespace settings::testing {
namespace {

namespace hw = mirn::settings_store::hardware;
namespace phase = hw::transaction_phase;

// Starts from the stored layout and moves only DP-2 to x = -2560, so each test gets a layout that
// differs from the live one in one output position.
hw::DisplayConfig moved_left() {
    hw::DisplayConfig config = hw::DisplayConfig::load();
    config.outputs["DP-2"].position = {-2560, 0};
    return config;
}

TEST(DisplayTransaction, AnAppliedLayoutWaitsForKeepAndIsKeptOrReverted) {
    PrivateHome home;
    const hw::DisplayConfig before = hw::DisplayConfig::load();
    const hw::DisplayConfig after = moved_left();
    const std::uint64_t asked = hw::unix_ms();
    ASSERT_TRUE(hw::DisplayTransaction::request(after).has_value());
    auto waiting = hw::DisplayTransaction::load();
    ASSERT_TRUE(waiting.has_value());
    EXPECT_EQ(waiting->id, 1U);
    EXPECT_EQ(waiting->phase, phase::kAwaitingKeep);
    ASSERT_TRUE(waiting->deadline_ms.has_value());
    // The deadline counts from the request time, so it must be at least the time read just before
    // the request plus the default confirm timeout.
    EXPECT_GE(*waiting->deadline_ms, asked + hw::kDefaultConfirmTimeoutMs);
    EXPECT_EQ(hw::DisplayConfig::load(), after);

    // The same layout again while it waits makes no new record.
    ASSERT_TRUE(hw::DisplayTransaction::request(after).has_value());
    // The record compared whole, id included, shows the repeat request neither raised the id to 2
    // nor moved the deadline.
    EXPECT_EQ(hw::DisplayTransaction::load(), waiting);

    ASSERT_TRUE(waiting->request_confirmation().has_value());
    EXPECT_EQ(hw::DisplayTransaction::load()->phase, phase::kKept);
    EXPECT_EQ(hw::DisplayConfig::load(), after);
    // A decided record takes no second decision.
    EXPECT_EQ(waiting->request_confirmation().error(),
              "the display change is no longer waiting to be kept");
    // Reverting is refused in the same way as a second keep once the record has left the waiting
    // phase.
    EXPECT_FALSE(waiting->request_revert().has_value());

    ASSERT_TRUE(hw::DisplayTransaction::request(before).has_value());
    auto second = hw::DisplayTransaction::load();
    ASSERT_EQ(second->id, 2U);
    ASSERT_TRUE(second->request_revert().has_value());
    EXPECT_EQ(hw::DisplayTransaction::load()->phase, phase::kReverted);
    EXPECT_EQ(hw::DisplayConfig::load(), after);
}

// Each rejected case must leave the live layout untouched and store its reason in the record's
// message.
TEST(DisplayTransaction, RejectedRequestsEndInPhaseSixWithTheirReason) {
    PrivateHome home;
    const hw::DisplayConfig live = hw::DisplayConfig::load();
    struct Case {
        const char* name;
        std::function<hw::DisplayConfig()> config;
        std::optional<std::string> compositor_rejects;
        std::string message;
    };
    const Case cases[] = {
        {"no output left enabled",
         [&] {
             auto config = live;
             for (auto& [connector, entry] : config.outputs) entry.enabled = false;
             return config;
         },
         std::nullopt, "NoEnabledOutput"},
        {"a mode the output does not offer",
         [&] {
             auto config = live;
             // 640x480 at 60000 is a mode DP-2 does not list in the simulated device, which
             // triggers the UnsupportedMode reason.
             config.outputs["DP-2"].mode = hw::OutputMode{640, 480, 60000};
             return config;
         },
         std::nullopt, "UnsupportedMode { output: \"DP-2\" }"},
        {"the compositor refuses", [&] { return moved_left(); }, "The output plan was refused",
         "The output plan was refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the compositor case writes a refusal into the device document; the other two are
        // rejected by the checks that come before the compositor.
        if (c.compositor_rejects) {
            change_device([&](mirn::sim_device::Json& doc) {
                doc["display"]["compositor_rejects"] = *c.compositor_rejects;
            });
        }
        ASSERT_TRUE(hw::DisplayTransaction::request(c.config()).has_value());
        const auto record = hw::DisplayTransaction::load();
        EXPECT_EQ(record->phase, phase::kRejected);
        EXPECT_EQ(record->message, c.message);
        EXPECT_EQ(hw::DisplayConfig::load(), live);
    }
    // A refusal of the compositor answers one request only.
    ASSERT_TRUE(hw::DisplayTransaction::request(moved_left()).has_value());
    // The same layout the compositor refused just before is now applied, so the refusal was used
    // up by that one request.
    EXPECT_EQ(hw::DisplayTransaction::load()->phase, phase::kAwaitingKeep);
}

TEST(DisplayTransaction, TheBackendRestoresAtTheDeadlineWithNoOneLooking) {
    PrivateHome home;
    // The confirm timeout is shortened to 200 ms so the deadline falls well inside the 100 polls
    // of 20 ms (two seconds) below.
    change_device([](mirn::sim_device::Json& doc) { doc["display"]["confirm_timeout_ms"] = 200; });
    const hw::DisplayConfig before = hw::DisplayConfig::load();
    ASSERT_TRUE(hw::DisplayTransaction::request(moved_left()).has_value());
    // Read the file itself: a load would restore on its own.
    nlohmann::json doc;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        doc = device_json(home);
        if (doc["display"]["transaction"]["phase"] == phase::kReverted) break;
    }
    EXPECT_EQ(doc["display"]["transaction"]["phase"], phase::kReverted);
    // The raw file already holds DP-2 back at its earlier x, showing the restore was written by
    // the backend before any load ran.
    EXPECT_EQ(doc["display"]["config"]["DP-2"]["position"]["x"], 1440);
    EXPECT_EQ(hw::DisplayConfig::load(), before);
}

TEST(DisplayTransaction, ARecordLeftBehindIsRestoredByTheNextLoad) {
    PrivateHome home;
    const hw::DisplayConfig before = hw::DisplayConfig::load();
    ASSERT_TRUE(hw::DisplayTransaction::request(moved_left()).has_value());
    // As if the process that asked had exited before the deadline.
    change_device([](mirn::sim_device::Json& doc) {
        // Moving the deadline a second into the past makes the record stale without waiting for
        // the timeout.
        doc["display"]["transaction"]["deadline_ms"] = hw::unix_ms() - 1000;
    });
    EXPECT_EQ(hw::DisplayConfig::load(), before);
    EXPECT_EQ(hw::DisplayTransaction::load()->phase, phase::kReverted);
    // The record and the snapshot live in the same device file that the tests change and read.
    EXPECT_EQ(hw::display_snapshot_path(), home.device_file());
}

}  // namespace
}  // namespace settings::testing
