/*
 * Implements the JSON codecs for keys and signatures, the mapping from a chosen reason name, and
 * reading and writing whole fleet documents. KeyCodec reads element by element, so it fails on a
 * 33rd byte without reading the rest. SignatureCodec accepts either a string or an integer array
 * and checks the length afterwards. Both writers emit plain integer arrays.
 */
#include "user_identity/records.hpp"

#include "json/pretty.hpp"

namespace mirn::user_identity {
namespace {

constexpr std::string_view kKeyExpected = "an array of 32 bytes";
constexpr std::string_view kSignatureExpected = "a 64-byte signature";

}  // namespace

std::string KeyCodec::expecting() { return std::string(kKeyExpected); }

bool KeyCodec::read(mirn::json::Reader& r, PublicKey& out) {
    using mirn::json::Reader;
    // Any kind other than an array fails with the expected description.
    if (r.peek() != mirn::json::Kind::array) return r.fail_invalid_type(kKeyExpected);
    if (!r.begin_array()) return false;
    std::size_t count = 0;
    for (bool first = true;; first = false) {
        const Reader::Step step = r.next_element(first);
        if (step == Reader::Step::error) return false;
        if (step == Reader::Step::end) break;
        // A 33rd element fails at once and is reported as length 33.
        if (count == out.size()) {
            return r.fail_value(mirn::json::message::invalid_length(count + 1, kKeyExpected));
        }
        if (!mirn::json::Codec<std::uint8_t>::read(r, out[count])) return false;
        ++count;
    }
    // Too few elements fail after the closing bracket; 31 elements report length 31.
    if (count != out.size()) {
        return r.fail_value(mirn::json::message::invalid_length(count, kKeyExpected));
    }
    return true;
}

void KeyCodec::write(mirn::json::Writer& w, const PublicKey& value) {
    w.begin_array();
    for (std::uint8_t byte : value) w.unsigned_integer(byte);
    w.end_array();
}

std::string SignatureCodec::expecting() { return std::string(kSignatureExpected); }

bool SignatureCodec::read(mirn::json::Reader& r, Signature& out) {
    std::vector<std::uint8_t> bytes;
    if (r.peek() == mirn::json::Kind::string) {
        std::string text;
        if (!r.read_string(text)) return false;
        // Each char of the decoded string becomes one byte, so the string must be 64 bytes after
        // escapes.
        bytes.assign(text.begin(), text.end());
    } else if (!mirn::json::Codec<std::vector<std::uint8_t>>::read(r, bytes)) {
        return false;
    }
    if (bytes.size() != out.size()) {
        // The message gives the actual count, such as 63.
        return r.fail_value("expected 64-byte signature, got " + std::to_string(bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
}

void SignatureCodec::write(mirn::json::Writer& w, const Signature& value) {
    w.begin_array();
    for (std::uint8_t byte : value) w.unsigned_integer(byte);
    w.end_array();
}

RevocationReason reason_from_choice(std::string_view choice) {
    if (choice == "Lost") return RevocationReason::lost;
    if (choice == "Stolen") return RevocationReason::stolen;
    if (choice == "Compromised") return RevocationReason::compromised;
    // Any other text, including "Retired" and the empty string, falls through to retired.
    return RevocationReason::retired;
}

std::expected<StoredFleet, std::string> read_fleet(std::string_view bytes) {
    auto fleet = mirn::json::read<StoredFleet>(bytes);
    if (!fleet) return std::unexpected(fleet.error().message);
    // The reader's error is reduced to its message string.
    return std::move(*fleet);
}

std::expected<std::string, std::string> write_fleet(const StoredFleet& fleet) {
    // The fleet goes through a generic JSON value before pretty printing.
    return mirn::json::write_pretty(mirn::json::to_value(fleet));
}

}  // namespace mirn::user_identity
