#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mirn::json {

// A failed read or write. `message` is the whole person-facing text; for a read it ends in
// " at line L column C". `reason` is the same text without the position.
struct Error {
    std::string message;
    std::string reason;
    std::size_t line = 0;    // 1-based; 0 when the error has no position (writing)
    std::size_t column = 0;  // bytes into the line, counting the byte the reader stopped at

    friend bool operator==(const Error&, const Error&) = default;
};

// Why a file did not read, as a person who never saw its text reads it: a clause about the
// file ("its text ends before it is complete"), without the reader's terms. The message itself
// is for the log.
std::string in_words(const Error& error);

// How much of a caller's text a message quotes back: enough to recognise it, never a hostile
// megabyte kept in every answer.
inline constexpr std::size_t kEchoedBytes = 64;

// `text` as a message quotes it: whole when it has at most `limit` bytes, else its first bytes,
// cut between characters, followed by "...".
std::string echo_prefix(std::string_view text, std::size_t limit = kEchoedBytes);

// The fixed message forms shared by every reader built on this kit.
namespace message {

std::string unknown_variant(std::string_view found, std::span<const std::string_view> expected);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t found, std::string_view expected);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
std::string unknown_field(std::string_view found, std::span<const std::string_view> expected);

// "`A`", "`A` or `B`", "one of `A`, `B`, `C`".
std::string one_of(std::span<const std::string_view> names);

}  // namespace message

// Descriptions of a JSON value found where something else was expected.
namespace found {

inline constexpr std::string_view kNull = "null";
inline constexpr std::string_view kMap = "map";
inline constexpr std::string_view kSequence = "sequence";
inline constexpr std::string_view kUnitVariant = "unit variant";

std::string string(std::string_view text);  // string "abc", quoted and escaped
std::string boolean(bool value);            // boolean `true`
std::string integer(std::uint64_t value);   // integer `5`
std::string integer(std::int64_t value);    // integer `-1`
std::string floating(double value);         // floating point `2.0`

}  // namespace found

// The syntax errors of the reader.
namespace syntax {

inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedCommaOrBrace = "expected `,` or `}`";
inline constexpr std::string_view kExpectedCommaOrBracket = "expected `,` or `]`";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
inline constexpr std::string_view kInvalidUtf8 = "invalid UTF-8";

}  // namespace syntax

// The words for what a reader expected.
namespace expected {

inline constexpr std::string_view kBoolean = "a boolean";
inline constexpr std::string_view kString = "a string";
inline constexpr std::string_view kSequence = "a sequence";
inline constexpr std::string_view kMap = "a map";
inline constexpr std::string_view kUnit = "unit";
inline constexpr std::string_view kStructVariant = "struct variant";
inline constexpr std::string_view kNewtypeVariant = "newtype variant";

}  // namespace expected

}  // namespace mirn::json
