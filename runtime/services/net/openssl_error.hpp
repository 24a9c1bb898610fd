#pragma once

#include <string>
#include <string_view>

namespace mirn::net::detail {

// The oldest queued OpenSSL error as text, or `fallback` when the queue is empty.
// Clears the thread's error queue.
std::string take_openssl_error(std::string_view fallback);

}  // namespace mirn::net::detail
