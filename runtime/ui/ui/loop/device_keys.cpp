/*
 * Turns an SDL keyboard event into the key record that a desktop device event controller expects
 * from a toolkit. SDL's modifier flags become an X modifier mask, and the scancode is mapped to a
 * kernel key code plus the server's offset. The key also gets an X key symbol with its name or
 * text. Symbols come from three lookups tried in order (keys with no character, the keypad, then
 * space) and otherwise from SDL's keycode read as a character, so a key matched in a table is
 * never reported as typed text.
 */
#include "ui/loop/device_keys.hpp"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace mirn::ui::loop {
namespace {

// X modifier bits.
constexpr std::int32_t kShiftMask = 1 << 0;
constexpr std::int32_t kLockMask = 1 << 1;
constexpr std::int32_t kControlMask = 1 << 2;
constexpr std::int32_t kMod1Mask = 1 << 3;  // Alt
constexpr std::int32_t kMod2Mask = 1 << 4;  // Num Lock
constexpr std::int32_t kMod4Mask = 1 << 6;  // Super

// The X server adds this to the kernel's key code.
constexpr int kEvdevOffset = 8;

// One key that types no character: the SDL keycode to match, and the X symbol and name reported
// for it.
struct Named {
    SDL_Keycode code;
    std::int32_t keysym;
    std::string_view name;
};

// Keys that type no character, by the names the X key symbols carry.
constexpr std::array kNamed{
    Named{SDLK_RETURN, 0xff0d, "Return"},     Named{SDLK_ESCAPE, 0xff1b, "Escape"},
    Named{SDLK_BACKSPACE, 0xff08, "BackSpace"}, Named{SDLK_TAB, 0xff09, "Tab"},
    Named{SDLK_DELETE, 0xffff, "Delete"},     Named{SDLK_HOME, 0xff50, "Home"},
    Named{SDLK_LEFT, 0xff51, "Left"},         Named{SDLK_UP, 0xff52, "Up"},
    Named{SDLK_RIGHT, 0xff53, "Right"},       Named{SDLK_DOWN, 0xff54, "Down"},
    Named{SDLK_PAGEUP, 0xff55, "Page_Up"},    Named{SDLK_PAGEDOWN, 0xff56, "Page_Down"},
    Named{SDLK_END, 0xff57, "End"},           Named{SDLK_INSERT, 0xff63, "Insert"},
    Named{SDLK_MENU, 0xff67, "Menu"},         Named{SDLK_APPLICATION, 0xff67, "Menu"},
    Named{SDLK_NUMLOCKCLEAR, 0xff7f, "Num_Lock"}, Named{SDLK_KP_ENTER, 0xff8d, "KP_Enter"},
    Named{SDLK_KP_MULTIPLY, 0xffaa, "KP_Multiply"}, Named{SDLK_KP_PLUS, 0xffab, "KP_Add"},
    Named{SDLK_KP_MINUS, 0xffad, "KP_Subtract"}, Named{SDLK_KP_DIVIDE, 0xffaf, "KP_Divide"},
    Named{SDLK_LSHIFT, 0xffe1, "Shift_L"},    Named{SDLK_RSHIFT, 0xffe2, "Shift_R"},
    Named{SDLK_LCTRL, 0xffe3, "Control_L"},   Named{SDLK_RCTRL, 0xffe4, "Control_R"},
    Named{SDLK_CAPSLOCK, 0xffe5, "Caps_Lock"}, Named{SDLK_LALT, 0xffe9, "Alt_L"},
    Named{SDLK_RALT, 0xffea, "Alt_R"},        Named{SDLK_LGUI, 0xffeb, "Super_L"},
    Named{SDLK_RGUI, 0xffec, "Super_R"},      Named{SDLK_F1, 0xffbe, "F1"},
    Named{SDLK_F2, 0xffbf, "F2"},             Named{SDLK_F3, 0xffc0, "F3"},
    Named{SDLK_F4, 0xffc1, "F4"},             Named{SDLK_F5, 0xffc2, "F5"},
    Named{SDLK_F6, 0xffc3, "F6"},             Named{SDLK_F7, 0xffc4, "F7"},
    Named{SDLK_F8, 0xffc5, "F8"},             Named{SDLK_F9, 0xffc6, "F9"},
    Named{SDLK_F10, 0xffc7, "F10"},           Named{SDLK_F11, 0xffc8, "F11"},
    Named{SDLK_F12, 0xffc9, "F12"},
};

// The keypad's digits and point: with Num Lock off they move, as the screen reader's own
// commands on the keypad expect.
struct Keypad {
    // Two answers per key, chosen by Num Lock: the digit symbol and name when it is on, the
    // movement symbol and name when it is off.
    SDL_Keycode code;
    std::int32_t digit_keysym;
    std::string_view digit;
    std::int32_t moving_keysym;
    std::string_view moving;
};
constexpr std::array kKeypad{
    Keypad{SDLK_KP_0, 0xffb0, "KP_0", 0xff9e, "KP_Insert"},
    Keypad{SDLK_KP_1, 0xffb1, "KP_1", 0xff9c, "KP_End"},
    Keypad{SDLK_KP_2, 0xffb2, "KP_2", 0xff99, "KP_Down"},
    Keypad{SDLK_KP_3, 0xffb3, "KP_3", 0xff9b, "KP_Next"},
    Keypad{SDLK_KP_4, 0xffb4, "KP_4", 0xff96, "KP_Left"},
    Keypad{SDLK_KP_5, 0xffb5, "KP_5", 0xff9d, "KP_Begin"},
    Keypad{SDLK_KP_6, 0xffb6, "KP_6", 0xff98, "KP_Right"},
    Keypad{SDLK_KP_7, 0xffb7, "KP_7", 0xff95, "KP_Home"},
    Keypad{SDLK_KP_8, 0xffb8, "KP_8", 0xff97, "KP_Up"},
    Keypad{SDLK_KP_9, 0xffb9, "KP_9", 0xff9a, "KP_Prior"},
    Keypad{SDLK_KP_PERIOD, 0xffae, "KP_Decimal", 0xff9f, "KP_Delete"},
};

// The kernel's key code of a USB usage (SDL's scancode), for the keys of a common keyboard;
// 0 where none is known.
int evdev_code(SDL_Scancode scancode) {
    // Runs of consecutive SDL scancodes are answered by offset into a table or by arithmetic, and
    // the scattered keys by the switch below.
    const int s = scancode;
    // Letters, in the order of the usage table.
    static constexpr std::array<std::uint8_t, 26> kLetters{30, 48, 46, 32, 18, 33, 34, 35, 36,
                                                           23, 37, 38, 50, 49, 24, 25, 16, 19,
                                                           31, 20, 22, 47, 17, 45, 21, 44};
    // Letter A reads kLetters[0] and Z reads kLetters[25].
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return kLetters[s - SDL_SCANCODE_A];
    // SDL orders the digit row 1 to 9 and then 0, so 1 maps to 2 and 0, nine scancodes later, maps
    // to 11.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return 2 + (s - SDL_SCANCODE_1);
    // Return through Slash, then Caps Lock and F1 to F10.
    static constexpr std::array<std::uint8_t, 18> kBlock{28, 1,  14, 15, 57, 12, 13, 26, 27,
                                                         43, 43, 39, 40, 41, 51, 52, 53, 58};
    if (s >= SDL_SCANCODE_RETURN && s <= SDL_SCANCODE_CAPSLOCK) {
        return kBlock[s - SDL_SCANCODE_RETURN];
    }
    // F1 gives 59 and F10 gives 68. F11 and F12 follow F10 among scancodes, but their kernel codes
    // do not continue this run, so the switch answers them.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return 59 + (s - SDL_SCANCODE_F1);
    // Keypad 1 to 9 and 0, point.
    static constexpr std::array<std::uint8_t, 11> kPad{79, 80, 81, 75, 76, 77, 71, 72, 73, 82, 83};
    // Indexed from keypad 1, which SDL numbers first, through keypad 9, keypad 0 and the point.
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_PERIOD) return kPad[s - SDL_SCANCODE_KP_1];
    switch (scancode) {
        case SDL_SCANCODE_F11: return 87;
        case SDL_SCANCODE_F12: return 88;
        case SDL_SCANCODE_PRINTSCREEN: return 99;
        case SDL_SCANCODE_SCROLLLOCK: return 70;
        case SDL_SCANCODE_PAUSE: return 119;
        case SDL_SCANCODE_INSERT: return 110;
        case SDL_SCANCODE_HOME: return 102;
        case SDL_SCANCODE_PAGEUP: return 104;
        case SDL_SCANCODE_DELETE: return 111;
        case SDL_SCANCODE_END: return 107;
        case SDL_SCANCODE_PAGEDOWN: return 109;
        case SDL_SCANCODE_RIGHT: return 106;
        case SDL_SCANCODE_LEFT: return 105;
        case SDL_SCANCODE_DOWN: return 108;
        case SDL_SCANCODE_UP: return 103;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 69;
        case SDL_SCANCODE_KP_DIVIDE: return 98;
        case SDL_SCANCODE_KP_MULTIPLY: return 55;
        case SDL_SCANCODE_KP_MINUS: return 74;
        case SDL_SCANCODE_KP_PLUS: return 78;
        case SDL_SCANCODE_KP_ENTER: return 96;
        case SDL_SCANCODE_NONUSBACKSLASH: return 86;
        case SDL_SCANCODE_APPLICATION: return 127;
        case SDL_SCANCODE_LCTRL: return 29;
        case SDL_SCANCODE_LSHIFT: return 42;
        case SDL_SCANCODE_LALT: return 56;
        case SDL_SCANCODE_LGUI: return 125;
        case SDL_SCANCODE_RCTRL: return 97;
        case SDL_SCANCODE_RSHIFT: return 54;
        case SDL_SCANCODE_RALT: return 100;
        case SDL_SCANCODE_RGUI: return 126;
        // Unknown scancodes give 0, and device_key then reports key code 0 without adding the
        // offset.
        default: return 0;
    }
}

// Either side's Shift, Control, Alt or GUI sets the same X bit, because the combined KMOD_ masks
// used here cover both sides.
std::int32_t modifier_mask(Uint16 mod) {
    std::int32_t mask = 0;
    if ((mod & KMOD_SHIFT) != 0) mask |= kShiftMask;
    if ((mod & KMOD_CAPS) != 0) mask |= kLockMask;
    if ((mod & KMOD_CTRL) != 0) mask |= kControlMask;
    if ((mod & KMOD_ALT) != 0) mask |= kMod1Mask;
    if ((mod & KMOD_NUM) != 0) mask |= kMod2Mask;
    if ((mod & KMOD_GUI) != 0) mask |= kMod4Mask;
    return mask;
}

// Encodes one code point as UTF-8 in one to four bytes, chosen by its size. 0xE9 is below 0x800,
// so it becomes 0xC0 | 3 and 0x80 | 0x29, the bytes 0xC3 0xA9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

}  // namespace

// The fields every outcome shares are filled first, and the symbol search then returns at its
// first match.
std::optional<atspi::DeviceKey> device_key(const SDL_KeyboardEvent& event) {
    atspi::DeviceKey key;
    // Any event other than key-down counts as a release.
    key.pressed = event.type == SDL_KEYDOWN;
    key.modifiers = modifier_mask(event.keysym.mod);
    key.timestamp = static_cast<std::int32_t>(event.timestamp);
    const int code = evdev_code(event.keysym.scancode);
    // Only a known kernel code gets the offset, so an unknown key stays at 0 rather than becoming
    // 8.
    key.keycode = code > 0 ? code + kEvdevOffset : 0;
    const SDL_Keycode sym = event.keysym.sym;
    // Shift decides both Tab's symbol and the case of a typed letter below.
    const bool shift = (event.keysym.mod & KMOD_SHIFT) != 0;

    // The named table is searched first, so Return, Tab and the other listed keys never reach the
    // character path.
    for (const Named& named : kNamed) {
        if (named.code != sym) continue;
        // Shift+Tab is its own symbol on X.
        if (sym == SDLK_TAB && shift) {
            key.keysym = 0xfe20;
            key.text = "ISO_Left_Tab";
        } else {
            key.keysym = named.keysym;
            key.text = std::string(named.name);
        }
        return key;
    }
    // Num Lock is read from this event's own modifiers: keypad 4 with Num Lock off reports the
    // movement symbol and name instead of the digit.
    for (const Keypad& pad : kKeypad) {
        if (pad.code != sym) continue;
        const bool digits = (event.keysym.mod & KMOD_NUM) != 0;
        key.keysym = digits ? pad.digit_keysym : pad.moving_keysym;
        key.text = std::string(digits ? pad.digit : pad.moving);
        return key;
    }
    // Space types a character, but it is reported by its X name rather than by the character
    // itself.
    if (sym == SDLK_SPACE) {
        key.keysym = 0x20;
        key.text = "space";
        return key;
    }
    // A key that types a character: SDL names it by its unshifted character.
    if (sym <= 0x20 || (sym & SDLK_SCANCODE_MASK) != 0 || sym == SDLK_DELETE) return std::nullopt;
    // The keycode is taken as the character itself. The keys turned away just above, at or below
    // space or carrying SDLK_SCANCODE_MASK, have no character and give none.
    auto c = static_cast<char32_t>(sym);
    const bool caps = (event.keysym.mod & KMOD_CAPS) != 0;
    // Only ASCII letters change case, and only when exactly one of Shift and Caps Lock is on.
    // Shift with Caps Lock on leaves 'a' lowercase, and Shift+1 still reports '1'.
    if (c >= 'a' && c <= 'z' && shift != caps) c = c - 'a' + 'A';
    // Latin-1 characters are their own symbols; the rest of Unicode sits above 0x1000000.
    key.keysym = c < 0x100 ? static_cast<std::int32_t>(c) : static_cast<std::int32_t>(0x1000000 | c);
    // The text is the UTF-8 form of the same character. U+20AC, for example, gets symbol 0x10020AC
    // and its three UTF-8 bytes as text.
    append_utf8(key.text, c);
    // Only this path sets is_text; the earlier returns never set it.
    key.is_text = true;
    return key;
}

}  // namespace mirn::ui::loop
