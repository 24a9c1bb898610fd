// Displays' Night light pressed under another program's lock where the press and its request
// part: the action host holds the switch's change while the warmth's change still runs, or the
// person opens another page in the very turn of the press. The switch shows the person's value
// meanwhile, and only the change's own request may save it: each refusal is said once, by its
// own control, naming it (the held change, dropped behind the warmth's refusal, by its switch
// while the person reads that page); nothing answers the press as done or says the page closed
// on it, the switch shows the value in force again, and nothing of it lands.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "preferences/preferences.hpp"
#include "settings_store/deferred_saves.hpp"
#include "window_turns.hpp"

namespace settings {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNightLight = "display.night_light";
constexpr const char* kWarmth = "display.night_light_temperature";
constexpr const char* kWarmer = "Subtle \u00b7 4500 K";

struct Parted {
    const char* name;
    // The control whose change runs when Night light is pressed, and the value it is given;
    // none: nothing runs.
    const char* running;
    const char* running_value;
    // The person opens another page in the turn of the press, and comes back.
    bool leaves;
    // How many refusals name Night light, and the warmth list, once all is answered: a change
    // the window dropped behind another's refusal is told by its own switch while the person
    // reads that page, and left out of the page they come back to, where the first is said.
    std::size_t night_light_refused;
    // None: not judged here (the page says one failure at a time, the latest).
    std::optional<std::size_t> warmth_refused;
};

void PrintTo(const Parted& c, std::ostream* out) { *out << c.name; }

class NightLightParted : public HostedWindowTurns<Parted> {
  protected:
    // What the page says from the brightness card on, where the switches stand.
    std::vector<std::string> card_texts() {
        const std::vector<std::string> texts = testing::page_texts(driver_.root());
        return {std::ranges::find(texts, std::string("Brightness")), texts.end()};
    }
    std::size_t texts_with(const std::vector<std::string>& words) {
        return std::ranges::count_if(card_texts(), [&](const std::string& text) {
            return std::ranges::all_of(words, [&](const std::string& word) {
                return text.find(word) != std::string::npos;
            });
        });
    }
    // Turns until the host runs no change, a while after the lock's wait is out.
    void until_answered() {
        std::this_thread::sleep_for(700ms);
        EXPECT_TRUE(frames_until([&] { return !host_.has_pending(); })) << "a change still runs";
        for (int i = 0; i < 5; ++i) frame();
    }
};

TEST_P(NightLightParted, IsRefusedOnceByItsOwnControlAndLandsNothing) {
    const Parted& c = GetParam();
    open(Section::Displays);
    // The page takes requests once it has read the displays.
    ASSERT_TRUE(frames_until([&] {
        const auto night = control(kNightLight);
        const auto running = control(c.running != nullptr ? c.running : kNightLight);
        return night && night->enabled && running && running->enabled &&
               !testing::shows_text_beginning(driver_.root(), "Reading the displays");
    })) << "the page shows nothing to press: "
        << ::testing::PrintToString(card_texts());
    const std::optional<bool> in_force = control(kNightLight)->checked;
    hold_the_settings();

    if (c.running != nullptr) {
        ASSERT_TRUE(driver_.activate(c.running, "set-value", c.running_value));
        frame();
        ASSERT_TRUE(host_.has_pending()) << c.running << "'s change does not wait for the lock";
    }
    ASSERT_TRUE(driver_.activate(kNightLight, "click", ""));
    EXPECT_NE(control(kNightLight)->checked, in_force) << "the switch does not show the press";
    if (c.leaves) app().select_section(Section::About);
    frame();
    until_answered();
    if (c.leaves) {
        open(Section::Displays);
        for (int i = 0; i < 5; ++i) frame();
    }

    EXPECT_EQ(texts_with({"\"Night light\"", "not saved"}), c.night_light_refused)
        << "the page says: " << ::testing::PrintToString(card_texts());
    if (c.warmth_refused) {
        EXPECT_EQ(texts_with({"\"Night light warmth\"", "not saved"}), *c.warmth_refused)
            << "the page says: " << ::testing::PrintToString(card_texts());
    }
    EXPECT_EQ(texts_with({"Night Light turned"}), 0U)
        << "the refused change is said to be done: " << ::testing::PrintToString(card_texts());
    EXPECT_EQ(texts_with({"page closed"}), 0U) << "the page is said to have closed on the change: "
                                               << ::testing::PrintToString(card_texts());
    EXPECT_EQ(control(kNightLight)->checked, in_force) << "the switch keeps the refused value";
    other_.reset();
    mirn::settings_store::drain_saves();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(load_preferences().display.night_light, in_force.value_or(false))
        << "the refused change landed";
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NightLightParted,
    ::testing::Values(Parted{"BehindTheWarmth", kWarmth, kWarmer, false, 1, std::nullopt},
                      Parted{"BehindTheWarmthAndLeft", kWarmth, kWarmer, true, 0, 1},
                      Parted{"LeftInItsTurn", nullptr, nullptr, true, 1, 0}),
    [](const ::testing::TestParamInfo<Parted>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings
