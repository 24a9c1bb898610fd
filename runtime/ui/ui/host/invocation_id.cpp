/*
 * Makes, prints and parses invocation ids as raw random bytes and their hexadecimal text, high
 * nibble first.
 */
#include "ui/host/invocation_id.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace mirn::ui::host {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::expected<actions::InvocationId, std::string> random_invocation_id() {
    actions::InvocationId id;
    std::size_t filled = 0;
    while (filled < id.bytes.size()) {
        // Flags 0 make getrandom block until the kernel's pool is ready. A short read continues
        // from where it stopped, and EINTR retries.
        ssize_t got = getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::string("no random bytes for an invocation id: ") +
                                   std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return id;
}

std::string invocation_hex(const actions::InvocationId& id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(id.bytes.size() * 2);
    for (std::uint8_t byte : id.bytes) {
        // Each byte gives two digits, high nibble first: 0xA7 gives "a7".
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0f]);
    }
    return out;
}

std::optional<actions::InvocationId> parse_invocation_hex(std::string_view text) {
    actions::InvocationId id;
    // Any length but twice the byte count is refused before any digit is read.
    if (text.size() != id.bytes.size() * 2) return std::nullopt;
    for (std::size_t i = 0; i < id.bytes.size(); ++i) {
        int high = hex_digit(text[2 * i]);
        int low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "A7", high 10 and low 7 give 10<<4|7 = 0xA7; mixed case parses the same.
        id.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return id;
}

}  // namespace mirn::ui::host
