// Saves of the preferences while another program holds their lock: the caller goes on at once,
// the saves land in order once the lock is free, and each result reaches its caller in order.
#include "panes/kit/preference_saves.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "preferences/preferences.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/private_home.hpp"

namespace settings {
namespace {

using testing::HeldPreferencesLock;

using Saved = std::expected<Preferences, std::string>;

TEST(PreferenceSaves, AFreeDocumentIsSavedBeforeRunAnswers) {
    testing::PrivateHome home;
    PreferenceSaves<Saved> saves;
    bool done = false;
    EXPECT_TRUE(saves.run(
        [] { return change_preferences([](Preferences& prefs) { prefs.input.tap_to_click = false; }); },
        [&](Saved saved) { done = saved.has_value(); }));
    EXPECT_TRUE(done);
    EXPECT_FALSE(saves.pending());
    EXPECT_FALSE(load_preferences().input.tap_to_click);
}

TEST(PreferenceSaves, WhileAnotherProgramHoldsTheLockTwoSavesWaitElsewhereAndLandInOrder) {
    testing::PrivateHome home;
    HeldPreferencesLock other(home.settings_file());
    ASSERT_TRUE(other.held());
    PreferenceSaves<Saved> saves;
    std::vector<std::string> answered;
    bool second_saw_first = false;
    EXPECT_FALSE(saves.run(
        [] { return change_preferences([](Preferences& prefs) { prefs.input.tap_to_click = false; }); },
        [&](Saved saved) { answered.push_back(saved ? "first" : saved.error()); }));
    EXPECT_FALSE(saves.run(
        [&] {
            return change_preferences([&](Preferences& prefs) {
                second_saw_first = !prefs.input.tap_to_click;
                prefs.input.natural_scroll = true;
            });
        },
        [&](Saved saved) { answered.push_back(saved ? "second" : saved.error()); }));
    // This thread went on while the lock was held: nothing has answered yet.
    saves.deliver();
    EXPECT_TRUE(answered.empty());
    EXPECT_TRUE(saves.pending());

    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        other.release();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (saves.pending() && std::chrono::steady_clock::now() < deadline) {
        saves.deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    release.join();
    EXPECT_EQ(answered, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(second_saw_first);
    const Preferences stored = load_preferences();
    EXPECT_FALSE(stored.input.tap_to_click);
    EXPECT_TRUE(stored.input.natural_scroll);
}

TEST(PreferenceSaves, AResultNoOneWaitsForAnyMoreStillLands) {
    testing::PrivateHome home;
    {
        HeldPreferencesLock other(home.settings_file());
        ASSERT_TRUE(other.held());
        PreferenceSaves<Saved> saves;
        saves.run(
            [] { return change_preferences([](Preferences& prefs) { prefs.input.tap_to_click = false; }); },
            [](Saved) { ADD_FAILURE() << "the dropped owner was answered"; });
    }
    // The owner is gone and the lock free: the program drains the writer as it ends.
    mirn::settings_store::drain_saves();
    EXPECT_FALSE(load_preferences().input.tap_to_click);
}

}  // namespace
}  // namespace settings
