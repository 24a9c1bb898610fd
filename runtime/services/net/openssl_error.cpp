/*
 * Turns the oldest queued OpenSSL error into text and empties the thread's queue, so later calls
 * see no stale errors.
 */
#include "net/openssl_error.hpp"

#include <openssl/err.h>

#include <array>

namespace mirn::net::detail {

std::string take_openssl_error(std::string_view fallback) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return std::string(fallback);
    }
    std::array<char, 256> text{};
    // Truncates to the 256-byte buffer, NUL-terminated.
    ERR_error_string_n(code, text.data(), text.size());
    return std::string(text.data());
}

}  // namespace mirn::net::detail
