// Updates under a person's hands, by mouse and keys in a window on an X server of the test's
// own, with systemctl and bootc the logging fakes on PATH: a change that systemctl takes its time
// over, as it does on a busy machine, is answered alike however it was pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace updates_by_hand {

using nlohmann::json;
using namespace std::chrono_literals;

// systemctl as the fake answers it, but every change (enable, disable, start) takes this long
// before it answers; asking a unit's state is quick.
constexpr int kChangeSeconds = 2;

constexpr const char* kAuto = "updates.auto";
constexpr const char* kReview = "settings.updates.rollback";
constexpr const char* kConfirm = "settings.updates.rollback.confirm";
constexpr const char* kStillOn =
    "Automatic updates are still on. The system did not accept the change.";
constexpr const char* kRolledBack = "Done. The previous image is what this machine will boot next.";

// Each way a person presses a control: a click, or a key (as xdotool names it) on the control
// holding the keyboard.
constexpr const char* kClick = "click";
constexpr const char* kWays[] = {kClick, "space", "Return"};

class UpdatesByHand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        app_.answer_fake("bootc", R"({"status":{"staged":{"version":"43"},
            "rollback":{"image":{"image":{"image":"quay.io/mirn/os:41"}}}}})",
                         0);
        app_.answer_fake("systemctl", "enabled\n", 0);
        std::ofstream(app_.fakes_folder() / "systemctl")
            << "#!/bin/sh\n"
               "dir=${0%/*}\n"
               "echo \"systemctl $*\" >> \"$dir/calls.log\"\n"
               "[ \"$1\" = is-enabled ] || /bin/sleep " +
                   std::to_string(kChangeSeconds) +
                   "\n"
                   "/bin/cat \"$dir/systemctl.out\"\n";
        ASSERT_TRUE(app_.start(x_.display(), {"MIRN_DEVICE_STATE="})) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        const json opened = testing::finished(
            app_, testing::invoke(app_, "settings.section:updates", "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
        ASSERT_TRUE(testing::becomes([&] { return node(kAuto).is_object(); })) << tree();
    }

    json tree() { return testing::accessibility(app_); }
    json node(const std::string& id) { return testing::node_with_id(tree(), id); }
    long calls(const std::string& call) {
        return std::ranges::count(app_.fake_calls(), call);
    }

    // Presses the control `id` by `way`: a click at it, or the key on it once it holds the
    // keyboard.
    void press(const std::string& id, const std::string& way) {
        if (way == kClick) {
            ASSERT_TRUE(hands_.click(id));
            return;
        }
        ASSERT_TRUE(testing::becomes([&] { return node(id)["states"]["focused"] == true; }))
            << id << " never held the keyboard: " << tree();
        testing::pause_to_look();
        ASSERT_TRUE(hands_.keys({way}));
    }

    // The press of `id` is taken at once and shown waiting by its control while systemctl takes
    // its time, and then answered by `words` standing right under `answered_by`, which holds
    // the keyboard, and nothing waits any more.
    void expect_answered(const std::string& id, const std::string& way,
                         const std::string& answered_by, const std::string& words) {
        SCOPED_TRACE(way + " on " + id);
        const auto waits = [](const json& control) {
            return control.is_object() && control["description"].is_string() &&
                   control["description"].get<std::string>().starts_with("Not done yet");
        };
        EXPECT_TRUE(testing::becomes([&] { return waits(node(id)); })) << tree();
        json answer;
        ASSERT_TRUE(testing::becomes([&] {
            const json now = tree();
            const auto said = testing::find_node(now, [&](const json& n) {
                return n["label"].is_string() && n["label"].get<std::string>().starts_with(words);
            });
            if (!said || waits(testing::node_with_id(now, id))) return false;
            answer = *said;
            return true;
        })) << tree();
        const json control = node(answered_by);
        ASSERT_TRUE(control.is_object()) << tree();
        EXPECT_EQ(control["states"]["focused"], true) << tree();
        const double gap = answer["bounds"][1].get<double>() - control["bounds"][3].get<double>();
        EXPECT_GE(gap, 0.0) << answer << control;
        EXPECT_LE(gap, 60.0) << answer << control;
    }

    testing::Xvfb x_;
    testing::RunningApp app_;
    testing::XHands hands_{x_.display(), app_};
};

// The switch asks systemctl to turn the update timer off, which takes its while, and then finds
// it still on: each press, by click, Space or Return, shows waiting and is answered in words
// under the switch, which is on again.
TEST_F(UpdatesByHand, ASlowChangeOfAutomaticUpdatesIsAnsweredAlikeByClickSpaceAndReturn) {
    ASSERT_EQ(node(kAuto)["states"]["checked"], true) << tree();
    long asked = 0;
    for (const std::string way : kWays) {
        press(kAuto, way);
        expect_answered(kAuto, way, kAuto, kStillOn);
        EXPECT_EQ(node(kAuto)["states"]["checked"], true);
        EXPECT_EQ(calls("systemctl disable --now bootc-fetch-apply-updates.timer"), ++asked);
    }
}

// The rollback's question, confirmed by click, Space or Return, waits for its unit to finish and
// then says it is done under "Roll back…", which takes the question's place and the keyboard.
TEST_F(UpdatesByHand, ASlowRollbackIsAnsweredAlikeByClickSpaceAndReturn) {
    long asked = 0;
    for (const std::string way : kWays) {
        press(kReview, way);
        ASSERT_TRUE(testing::becomes([&] { return node(kConfirm).is_object(); })) << tree();
        press(kConfirm, way);
        expect_answered(kConfirm, way, kReview, kRolledBack);
        EXPECT_TRUE(node(kConfirm).is_null());
        EXPECT_EQ(calls("systemctl start --wait mirn-deployment-rollback.service"), ++asked);
    }
}

}  // namespace updates_by_hand
}  // namespace
}  // namespace settings
