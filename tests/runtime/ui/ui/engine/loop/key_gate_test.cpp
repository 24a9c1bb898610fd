/*
 * Tests KeyGate and device_key. KeyGate holds key and text events and releases them strictly in
 * order through the deliver callback. An unanswered key blocks everything behind it until its
 * answer arrives or kAnswerLimit passes. A key answered true is dropped together with the text
 * held after it. The Window functor records each delivered event as a short word, so a whole
 * sequence compares at once.
 */
#include "ui/loop/key_gate.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/loop/device_keys.hpp"

namespace mirn::ui::loop {
namespace {

using Clock = KeyGate::Clock;

// Builds a bare key event; the zero-initialized event leaves every other field zero, and mod
// defaults to no modifiers.
SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

// strncpy copies at most one byte less than the buffer, so the zeroed last byte always ends the
// string, even for long input.
SDL_Event text(const char* typed) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, typed, sizeof event.text.text - 1);
    return event;
}

// What the window was handed, one word per event: "down:a", "text:a", "up:a".
struct Window {
    std::vector<std::string> got;
    void operator()(SDL_Event& event) {
        if (event.type == SDL_TEXTINPUT) {
            got.push_back(std::string("text:") + event.text.text);
        } else {
            got.push_back(std::string(event.type == SDL_KEYDOWN ? "down:" : "up:") +
                          SDL_GetKeyName(event.key.keysym.sym));
        }
    }
};

TEST(KeyGate, KeysWaitForTheListenersAndAConsumedOneIsDroppedWithItsText) {
    KeyGate gate;
    Window window;
    std::map<std::uint64_t, bool> answers;
    // A missing ticket reads as no answer yet; a stored true means a listener consumed the key,
    // and false means it passed it on.
    const KeyGate::Answer answer = [&](std::uint64_t ticket) -> std::optional<bool> {
        const auto found = answers.find(ticket);
        if (found == answers.end()) return std::nullopt;
        return found->second;
    };
    const auto deliver = [&](SDL_Event& event) { window(event); };
    const Clock::time_point start = Clock::now();

    // Tickets 1 to 3 belong to keys. The text events carry 0 and, as the expectations below show,
    // go or stay with the key held before them.
    gate.hold(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), 1, start);
    gate.hold(text("a"), 0, start);
    gate.hold(key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A), 2, start);
    gate.hold(key(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B), 3, start);
    gate.hold(text("b"), 0, start);
    // Nothing answered: everything waits, the first key's limit is the deadline.
    gate.release(answer, start, deliver);
    EXPECT_TRUE(window.got.empty());
    EXPECT_EQ(gate.deadline(), start + KeyGate::kAnswerLimit);

    // The later key's answer alone releases nothing: order holds.
    answers[3] = false;
    gate.release(answer, start, deliver);
    EXPECT_TRUE(window.got.empty());

    // "a" was consumed, with the text it typed; its release was not.
    answers[1] = true;
    answers[2] = false;
    gate.release(answer, start, deliver);
    // down:a and its text are dropped. up:A passes on ticket 2's false answer, down:B passes on
    // its own false answer, and text b follows it. SDL_GetKeyName spells letters in capitals.
    EXPECT_EQ(window.got, (std::vector<std::string>{"up:A", "down:B", "text:b"}));
    EXPECT_FALSE(gate.holding());
    EXPECT_EQ(gate.deadline(), std::nullopt);
}

TEST(KeyGate, AKeyWithoutAnAnswerInTimeReachesTheWindow) {
    KeyGate gate;
    Window window;
    const KeyGate::Answer never = [](std::uint64_t) -> std::optional<bool> {
        return std::nullopt;
    };
    const auto deliver = [&](SDL_Event& event) { window(event); };
    const Clock::time_point start = Clock::now();
    gate.hold(key(SDL_KEYDOWN, SDLK_TAB, SDL_SCANCODE_TAB), 7, start);
    gate.hold(key(SDL_KEYUP, SDLK_TAB, SDL_SCANCODE_TAB), 0, start);
    // Half the limit after the hold is too early to give up on ticket 7, so nothing moves.
    gate.release(never, start + KeyGate::kAnswerLimit / 2, deliver);
    EXPECT_TRUE(window.got.empty());
    // At exactly start plus kAnswerLimit the unanswered key goes through as if passed on, and the
    // key-up held behind it follows.
    gate.release(never, start + KeyGate::kAnswerLimit, deliver);
    EXPECT_EQ(window.got, (std::vector<std::string>{"down:Tab", "up:Tab"}));
}

TEST(DeviceKeys, KeysAreToldAsTheWindowSystemNamesThem) {
    struct Case {
        const char* name;
        SDL_Event event;
        std::int32_t keysym;
        std::int32_t keycode;
        std::int32_t modifiers;
        const char* text;
        bool is_text;
    };
    const Case cases[] = {
        {"tab", key(SDL_KEYDOWN, SDLK_TAB, SDL_SCANCODE_TAB), 0xff09, 23, 0, "Tab", false},
        {"shift+tab", key(SDL_KEYDOWN, SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT), 0xfe20, 23, 1,
         "ISO_Left_Tab", false},
        {"a letter", key(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B), 'b', 56, 0, "b", true},
        {"a capital", key(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B, KMOD_LSHIFT), 'B', 56, 1, "B", true},
        {"space", key(SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE), 0x20, 65, 0, "space", false},
        {"down", key(SDL_KEYDOWN, SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_CTRL), 0xff54, 116, 4,
         "Down", false},
        {"keypad without num lock", key(SDL_KEYDOWN, SDLK_KP_0, SDL_SCANCODE_KP_0), 0xff9e, 90, 0,
         "KP_Insert", false},
        {"keypad with num lock", key(SDL_KEYDOWN, SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM), 0xffb0,
         90, 16, "KP_0", false},
        {"insert", key(SDL_KEYDOWN, SDLK_INSERT, SDL_SCANCODE_INSERT), 0xff63, 118, 0, "Insert",
         false},
    };
    // Each case states the keysym, keycode, modifier bits, name and text flag expected from
    // device_key. Both tab cases share keycode 23, while shift changes the keysym, modifiers and
    // name.
    for (const Case& c : cases) {
        const std::optional<atspi::DeviceKey> got = device_key(c.event.key);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->pressed, c.event.type == SDL_KEYDOWN) << c.name;
        EXPECT_EQ(got->keysym, c.keysym) << c.name;
        EXPECT_EQ(got->keycode, c.keycode) << c.name;
        EXPECT_EQ(got->modifiers, c.modifiers) << c.name;
        EXPECT_EQ(got->text, c.text) << c.name;
        EXPECT_EQ(got->is_text, c.is_text) << c.name;
    }
}

}  // namespace
}  // namespace mirn::ui::loop
