/*
 * Checks that KeyChord::parse reads shortcut text regardless of case and spacing, that display
 * writes it back in one fixed form, that this form parses to the same chord, and that parse
 * refuses malformed text with a message naming the fault.
 */
#include "settings_store/hardware/key_chord.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mirn::settings_store::hardware {
namespace {

// The shown form orders modifiers Ctrl, Alt, Shift, Super whatever order they were typed in,
// writes Control as Ctrl, capitalises keys and each word of multiword names, and takes + or - as
// the key after a separator.
TEST(KeyChord, ParsedTextsDisplayInTheRecordersForm) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Super+Space", "Super+Space"},
        {"super+shift+/", "Shift+Super+/"},
        {"SHIFT+ctrl+alt+super+k", "Ctrl+Alt+Shift+Super+K"},
        {"Control+q", "Ctrl+Q"},
        {"Super+page up", "Super+Page Up"},
        {"super+PAGE DOWN", "Super+Page Down"},
        {"f1", "F1"},
        {"Alt+F24", "Alt+F24"},
        {"Ctrl++", "Ctrl++"},
        {"Super+-", "Super+-"},
        {"Super+[", "Super+["},
        {"  Super + L  ", "Super+L"},
        {"Tab", "Tab"},
    };
    for (const auto& c : cases) {
        const auto chord = KeyChord::parse(c.text);
        ASSERT_TRUE(chord.has_value()) << c.text << ": " << chord.error();
        EXPECT_EQ(chord->display(), c.shown) << c.text;
        // What is displayed parses back to the same chord.
        EXPECT_EQ(KeyChord::parse(chord->display()), chord) << c.text;
    }
}

// Repeats are found after aliases are resolved, as Ctrl+control shows, and the message quotes the
// modifier as typed; function keys stop at F24 and a leading zero is refused.
TEST(KeyChord, RefusesWhatIsNoChord) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "a shortcut cannot be empty"},
        {"   ", "a shortcut cannot be empty"},
        {"Super+", "a shortcut needs a key after its modifiers"},
        {"Super+Super+K", "the modifier \"Super\" is repeated"},
        {"Ctrl+control+K", "the modifier \"control\" is repeated"},
        {"Hyper+K", "\"Hyper\" is not a modifier"},
        {"Ctrl+Shift", "a shortcut needs a key besides its modifiers"},
        {"Super", "a shortcut needs a key besides its modifiers"},
        {"Super+Smile", "\"Smile\" is not a key a shortcut can use"},
        {"Super+F25", "\"F25\" is not a key a shortcut can use"},
        {"Super+F01", "\"F01\" is not a key a shortcut can use"},
        {"Super+é", "\"é\" is not a key a shortcut can use"},
    };
    for (const auto& c : cases) {
        const auto chord = KeyChord::parse(c.text);
        ASSERT_FALSE(chord.has_value()) << c.text;
        EXPECT_EQ(chord.error(), c.error) << c.text;
    }
}

}  // namespace
}  // namespace mirn::settings_store::hardware
