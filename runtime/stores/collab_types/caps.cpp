/*
 * Reads and writes the two JSON values of capability records that need checks of their own: a user
 * key as an array of exactly 32 byte integers, and a UUID string in hyphenated, 32-digit, braced
 * or "urn:uuid:" form, kept exactly as written. Each reader first peeks at the value's kind and
 * reports a type error with the same expected text that expecting() returns. Writing gives the key
 * as 32 unsigned integers and the UUID string unchanged.
 */
#include "collab_types/caps.hpp"

#include <cctype>
#include <string_view>

#include "json/error.hpp"

namespace mirn::collab_types::caps {
namespace {

constexpr std::string_view kUserKeyExpected = "an array of 32 bytes";
constexpr std::string_view kUuidExpected = "a UUID";

// The cast keeps bytes above 127 from reaching isxdigit as negative values, which the C library
// does not allow.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// 8-4-4-4-12 hexadecimal digits.
bool is_hyphenated(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Dashes sit at offsets 8, 13, 18 and 23, as in "01234567-89ab-cdef-0123-456789abcdef".
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !is_hex(text[i])) return false;
    }
    return true;
}

bool is_simple(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!is_hex(c)) return false;
    }
    return true;
}

// The text forms of a UUID: hyphenated, 32 digits, braced, or as a "urn:uuid:" name.
bool is_uuid_text(std::string_view text) {
    if (is_hyphenated(text) || is_simple(text)) return true;
    // 38 is the 36 hyphenated characters plus the two braces.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        return is_hyphenated(text.substr(1, 36));
    }
    constexpr std::string_view kUrn = "urn:uuid:";
    // is_hyphenated checks the length of the remainder, so the whole text must be exactly 45
    // bytes.
    return text.starts_with(kUrn) && is_hyphenated(text.substr(kUrn.size()));
}

}  // namespace

std::string UserKeyCodec::expecting() { return std::string(kUserKeyExpected); }

bool UserKeyCodec::read(mirn::json::Reader& r, UserKey& out) {
    using mirn::json::Reader;
    if (r.peek() != mirn::json::Kind::array) return r.fail_invalid_type(kUserKeyExpected);
    if (!r.begin_array()) return false;
    std::size_t count = 0;
    for (bool first = true;; first = false) {
        const Reader::Step step = r.next_element(first);
        if (step == Reader::Step::error) return false;
        if (step == Reader::Step::end) break;
        std::uint8_t byte = 0;
        // This check runs before the element is read, so a 33rd element fails with length 33
        // instead of writing past the array.
        if (count == out.bytes.size()) {
            return r.fail_value(mirn::json::message::invalid_length(count + 1, kUserKeyExpected));
        }
        if (!mirn::json::Codec<std::uint8_t>::read(r, byte)) return false;
        out.bytes[count++] = byte;
    }
    // Too few elements fail here: 31 elements report length 31. `out` may already hold the bytes
    // that were read.
    if (count != out.bytes.size()) {
        return r.fail_value(mirn::json::message::invalid_length(count, kUserKeyExpected));
    }
    return true;
}

void UserKeyCodec::write(mirn::json::Writer& w, const UserKey& value) {
    w.begin_array();
    for (std::uint8_t byte : value.bytes) w.unsigned_integer(byte);
    w.end_array();
}

std::string UuidTextCodec::expecting() { return std::string(kUuidExpected); }

bool UuidTextCodec::read(mirn::json::Reader& r, std::string& out) {
    if (r.peek() != mirn::json::Kind::string) return r.fail_invalid_type(kUuidExpected);
    if (!r.read_string(out)) return false;
    if (is_uuid_text(out)) return true;
    // The message quotes the string that was found.
    return r.fail_value(
        mirn::json::message::invalid_value(mirn::json::found::string(out), kUuidExpected));
}

void UuidTextCodec::write(mirn::json::Writer& w, const std::string& value) { w.string(value); }

}  // namespace mirn::collab_types::caps
