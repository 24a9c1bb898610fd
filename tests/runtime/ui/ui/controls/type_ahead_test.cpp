#include "ui/controls/type_ahead.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace mirn::ui::controls {
namespace {

using namespace std::chrono_literals;

TEST(TypeAhead, KeysInQuickSuccessionMakeOneBeginningAndAPauseStartsAnew) {
    const std::vector<std::string> options = {"Africa/Abidjan", "America/Denver", "Asia/Tbilisi",
                                              "Asia/Tokyo", "Europe/Paris", "Ürümqi"};
    TypeAhead typed;
    const TypeAhead::Clock::time_point start{};
    struct Key {
        const char* text;
        TypeAhead::Clock::duration after_start;
        std::optional<std::size_t> found;
    };
    const Key keys[] = {
        {"a", 0ms, 0},            // the first option beginning with "a"
        {"S", 100ms, 2},          // "as", in either case
        {"ia/to", 200ms, 3},      // "asia/to"
        {"x", 300ms, std::nullopt},  // "asia/tox" begins nothing
        {"e", 1400ms, 4},         // after a pause, a new beginning: "e"
        {"Ü", 3000ms, 5},         // a character of several bytes
    };
    for (const Key& key : keys) {
        EXPECT_EQ(typed.type(key.text, start + key.after_start, options), key.found) << key.text;
    }
    EXPECT_TRUE(typed.typing(start + 3500ms));
    EXPECT_FALSE(typed.typing(start + 4000ms));
    typed.reset();
    EXPECT_FALSE(typed.typing(start + 3000ms));
}

}  // namespace
}  // namespace mirn::ui::controls
