/*
 * Checks a hotspot configuration against Wi-Fi limits and builds the QR text that lets other
 * devices join it. qr_payload runs validate first, so a payload is built only from a configuration
 * that passes. The payload is built in a SecretString because the password is written into it.
 */
#include <algorithm>

#include "os_actions/network/network.hpp"

namespace mirn::os_actions::network {
namespace {

constexpr std::size_t kMaxSsidBytes = 32;
constexpr std::size_t kMinPassword = 8;
constexpr std::size_t kMaxPassword = 63;

// Characters the Wi-Fi QR format reserves are escaped with a backslash.
template <class Sink>
void append_escaped(Sink& out, std::string_view text) {
    for (char c : text) {
        // Example: the name a;b is written as a\;b, so the format's own ';' separators still split
        // the fields correctly.
        if (c == '\\' || c == ';' || c == ',' || c == ':' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
}

}  // namespace

std::expected<void, Error> HotspotConfiguration::validate() const {
    // size() counts bytes, so eleven three-byte UTF-8 characters (33 bytes) are refused.
    if (ssid.empty() || ssid.size() > kMaxSsidBytes) {
        return std::unexpected(Error{ErrorKind::Invalid, "the hotspot name must be 1 to 32 bytes"});
    }
    const std::string_view pw = password.view();
    if (pw.size() < kMinPassword || pw.size() > kMaxPassword) {
        return std::unexpected(
            Error{ErrorKind::Invalid, "the hotspot password must be 8 to 63 characters"});
    }
    // Only space through tilde passes; bytes of UTF-8 text fail whether char is signed or not.
    if (!std::all_of(pw.begin(), pw.end(), [](char c) { return c >= 0x20 && c <= 0x7e; })) {
        return std::unexpected(Error{
            ErrorKind::Invalid, "the hotspot password may only use printable ASCII characters"});
    }
    if (band > 2) {
        return std::unexpected(Error{ErrorKind::Invalid, "unknown hotspot band"});
    }
    return {};
}

std::expected<mirn::secret::SecretString, Error> HotspotConfiguration::qr_payload() const {
    if (auto valid = validate(); !valid) return std::unexpected(valid.error());
    mirn::secret::SecretString payload;
    // 20 covers the fixed text (13 + 3 + 2 characters); doubling each part leaves room to escape
    // every character.
    payload.reserve(20 + 2 * (ssid.size() + password.size()));
    payload.append("WIFI:T:WPA;S:");
    append_escaped(payload, ssid);
    payload.append(";P:");
    append_escaped(payload, password.view());
    payload.append(";;");
    return payload;
}

}  // namespace mirn::os_actions::network
