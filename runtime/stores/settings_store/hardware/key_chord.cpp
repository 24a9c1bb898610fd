/*
 * Parses shortcut texts into KeyChord values and writes them back in canonical form. parse trims
 * the text and splits it at "+" with split_words. It requires every word but the last to be a
 * distinct modifier and turns the last word into a canonical key with canonical_key. display then
 * writes the modifiers in a fixed order before the key.
 */
#include "settings_store/hardware/key_chord.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

namespace mirn::settings_store::hardware {
namespace {

// Function keys are accepted from F1 to F24.
constexpr std::size_t kMaxFunctionKey = 24;

// The keys known by name, as the recorder writes them.
constexpr std::array<std::string_view, 21> kNamedKeys = {
    "Enter",  "Escape",      "Tab",        "Backspace", "Delete", "Space",   "Left",
    "Right",  "Up",          "Down",       "Home",      "End",    "Page Up", "Page Down",
    "Insert", "PrintScreen", "ScrollLock", "Pause",     "Menu",   "Return",  "Application",
};

// The names a modifier is written with, in display order.
enum class Modifier : std::uint8_t { Ctrl, Alt, Shift, Super };

// Compares ASCII letters ignoring case, so "PAGE UP" matches "Page Up".
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::optional<Modifier> modifier_of(std::string_view word) {
    if (same_letters(word, "ctrl") || same_letters(word, "control")) return Modifier::Ctrl;
    if (same_letters(word, "alt")) return Modifier::Alt;
    if (same_letters(word, "shift")) return Modifier::Shift;
    if (same_letters(word, "super")) return Modifier::Super;
    return std::nullopt;
}

// The key's canonical text; none for a text that names no key.
std::optional<std::string> canonical_key(std::string_view word) {
    // Only single characters from '!' to '~' are accepted, so a space must be written as "Space".
    // A lower-case letter becomes upper-case, so "a" gives "A".
    if (word.size() == 1) {
        const char c = word.front();
        if (c < '!' || c > '~') return std::nullopt;
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    for (std::string_view name : kNamedKeys) {
        if (same_letters(word, name)) return std::string(name);
    }
    // Accepts F and one or two digits with no leading zero, from 1 to 24. For example, "f12" gives
    // "F12", while "F0", "F05" and "F25" are refused.
    if (word.size() <= 3 && (word.front() == 'F' || word.front() == 'f')) {
        std::size_t number = 0;
        const std::string_view digits = word.substr(1);
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc() && end == digits.data() + digits.size() && digits.front() != '0' &&
            number >= 1 && number <= kMaxFunctionKey) {
            return "F" + std::string(digits);
        }
    }
    return std::nullopt;
}

// The words between the "+" signs; a final "+" after a separator is the key "+" itself.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::string_view rest = text;
    bool plus_key = false;
    // "Ctrl++" leaves "Ctrl" to split and appends the key "+", giving {"Ctrl", "+"}. A lone "+"
    // gives just {"+"}.
    if (rest == "+") {
        rest = {};
        plus_key = true;
    } else if (rest.ends_with("++")) {
        rest.remove_suffix(2);
        plus_key = true;
    }
    if (!rest.empty() || !plus_key) {
        std::size_t start = 0;
        while (true) {
            const std::size_t plus = rest.find('+', start);
            // At the last word, plus is npos, and npos minus start still exceeds the remainder, so
            // substr takes the rest of the text.
            words.push_back(rest.substr(start, plus - start));
            if (plus == std::string_view::npos) break;
            start = plus + 1;
        }
    }
    if (plus_key) words.emplace_back("+");
    return words;
}

// This is applied to the whole text and again to each word, so "Ctrl + A" splits into "Ctrl " and
// " A" and still parses.
std::string_view trim_chord(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::expected<KeyChord, std::string> KeyChord::parse(std::string_view text) {
    text = trim_chord(text);
    if (text.empty()) return std::unexpected("a shortcut cannot be empty");
    const std::vector<std::string_view> words = split_words(text);
    KeyChord chord;
    // Every word before the last must be a modifier. "Ctrl+control+A" fails as a repeat because
    // both names set ctrl.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string_view word = trim_chord(words[i]);
        const std::optional<Modifier> modifier = modifier_of(word);
        if (!modifier) {
            return std::unexpected("\"" + std::string(word) + "\" is not a modifier");
        }
        bool& flag = *modifier == Modifier::Ctrl    ? chord.ctrl
                     : *modifier == Modifier::Alt   ? chord.alt
                     : *modifier == Modifier::Shift ? chord.shift
                                                    : chord.super;
        if (flag) return std::unexpected("the modifier \"" + std::string(word) + "\" is repeated");
        flag = true;
    }
    // An empty last word comes from a trailing single "+", as in "Ctrl+".
    const std::string_view key = words.back() == "+" ? words.back() : trim_chord(words.back());
    if (key.empty()) return std::unexpected("a shortcut needs a key after its modifiers");
    // "Ctrl+Shift" is refused here rather than as an unknown key.
    if (modifier_of(key)) return std::unexpected("a shortcut needs a key besides its modifiers");
    std::optional<std::string> canonical = canonical_key(key);
    if (!canonical) {
        return std::unexpected("\"" + std::string(key) + "\" is not a key a shortcut can use");
    }
    chord.key = std::move(*canonical);
    return chord;
}

// "F1" through "F24" pass the digit check, while the single-letter key "F" fails the length check.
bool KeyChord::stands_alone() const {
    if (key == "PrintScreen" || key == "ScrollLock" || key == "Pause") return true;
    // Function keys are the only keys named "F" and a number (canonical_key).
    return key.size() >= 2 && key.front() == 'F' && key[1] >= '1' && key[1] <= '9';
}

// The modifiers come in a fixed order, so parse followed by display gives one text per chord; for
// example, "alt+ctrl+a" becomes "Ctrl+Alt+A".
std::string KeyChord::display() const {
    std::string text;
    if (ctrl) text += "Ctrl+";
    if (alt) text += "Alt+";
    if (shift) text += "Shift+";
    if (super) text += "Super+";
    return text + key;
}

}  // namespace mirn::settings_store::hardware
