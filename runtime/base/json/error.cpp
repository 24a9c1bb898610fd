#include "json/error.hpp"

#include <fmt/core.h>

#include "json/text.hpp"

namespace mirn::json {

std::string in_words(const Error& error) {
    const std::string_view reason = error.reason;
    if (reason.starts_with("EOF while parsing")) return "its text ends before it is complete";
    if (reason == syntax::kInvalidUtf8) return "it holds bytes that are not text";
    if (reason == syntax::kRecursionLimit) {
        return "its entries are nested deeper than this program reads";
    }
    constexpr std::string_view kSyntax[] = {
        syntax::kExpectedValue,      syntax::kExpectedIdent,  syntax::kKeyMustBeString,
        syntax::kExpectedColon,      syntax::kExpectedCommaOrBrace,
        syntax::kExpectedCommaOrBracket, syntax::kTrailingCharacters, syntax::kTrailingComma,
        syntax::kInvalidNumber,      syntax::kNumberOutOfRange, syntax::kInvalidEscape,
        syntax::kInvalidCodePoint,   syntax::kControlCharacter};
    for (const std::string_view damage : kSyntax) {
        if (reason == damage) return fmt::format("its text is damaged at line {}", error.line);
    }
    // The text is whole, but an entry of it is not one this program keeps there.
    if (error.line == 0) return "it holds an entry this program cannot use";
    return fmt::format("it holds an entry this program cannot use, at line {}", error.line);
}

std::string echo_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    // Back off over continuation bytes so that the cut never splits a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

namespace message {

std::string one_of(std::span<const std::string_view> names) {
    std::string out;
    if (names.size() == 1) {
        return fmt::format("`{}`", names[0]);
    }
    if (names.size() == 2) {
        return fmt::format("`{}` or `{}`", names[0], names[1]);
    }
    out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) {
            out += ", ";
        }
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

std::string unknown_variant(std::string_view found, std::span<const std::string_view> expected) {
    if (expected.empty()) {
        return fmt::format("unknown variant `{}`, there are no variants", echo_prefix(found));
    }
    return fmt::format("unknown variant `{}`, expected {}", echo_prefix(found), one_of(expected));
}

std::string invalid_type(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t found, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", found, expected);
}

std::string missing_field(std::string_view field) {
    return fmt::format("missing field `{}`", field);
}

std::string duplicate_field(std::string_view field) {
    return fmt::format("duplicate field `{}`", echo_prefix(field));
}

std::string unknown_field(std::string_view found, std::span<const std::string_view> expected) {
    if (expected.empty()) {
        return fmt::format("unknown field `{}`, there are no fields", found);
    }
    return fmt::format("unknown field `{}`, expected {}", found, one_of(expected));
}

}  // namespace message

namespace found {

std::string string(std::string_view text) {
    std::string out = "string ";
    append_debug_quoted(out, echo_prefix(text));
    return out;
}

std::string boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string integer(std::uint64_t value) { return fmt::format("integer `{}`", value); }

std::string integer(std::int64_t value) { return fmt::format("integer `{}`", value); }

std::string floating(double value) { return fmt::format("floating point `{}`", float_text(value)); }

}  // namespace found

}  // namespace mirn::json
