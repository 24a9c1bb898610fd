/*
 * Validates keyboard input-source codes and brings each one to a canonical identifier. The code is
 * trimmed and split into layout and variant, either at ':' or in the "layout(variant)" form. Each
 * name is checked, and the id is rebuilt as "layout" or "layout:variant".
 */
#include "settings_store/hardware/keyboard_source.hpp"

#include <cstddef>

namespace mirn::settings_store::hardware {
namespace {

// Longer than any name the installed rules use, short enough to keep a source a label.
constexpr std::size_t kMaxNameLength = 64;

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_valid_name(std::string_view name) {
    // A name that is empty, longer than 64 characters, or starts with '_' or '-' is refused.
    if (name.empty() || name.size() > kMaxNameLength || !is_ascii_alnum(name.front())) {
        return false;
    }
    for (const char c : name) {
        if (!is_ascii_alnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

std::string_view trim_code(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<KeyboardInputSource> KeyboardInputSource::parse(std::string_view code) {
    code = trim_code(code);
    std::string_view layout = code;
    std::string_view variant;
    // A colon wins over parentheses, so "a:b(c)" has the variant "b(c)" and fails.
    if (const auto colon = code.find(':'); colon != std::string_view::npos) {
        layout = code.substr(0, colon);
        variant = code.substr(colon + 1);
        if (!is_valid_name(variant)) return std::nullopt;
    } else if (const auto open = code.find('('); open != std::string_view::npos) {
        if (code.back() != ')') return std::nullopt;
        layout = code.substr(0, open);
        // The variant lies between '(' and the final ')'. For example, "de(neo)" has size 7 and
        // '(' at 2, so substr(3, 3) is "neo".
        variant = code.substr(open + 1, code.size() - open - 2);
        if (!is_valid_name(variant)) return std::nullopt;
    }
    if (!is_valid_name(layout)) return std::nullopt;

    KeyboardInputSource source;
    source.layout = std::string(layout);
    source.variant = std::string(variant);
    source.id = variant.empty() ? source.layout : source.layout + ":" + source.variant;
    return source;
}

}  // namespace mirn::settings_store::hardware
