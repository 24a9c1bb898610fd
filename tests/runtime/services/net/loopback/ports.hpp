#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace loopback {

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_port();

// A port on 127.0.0.1 with nothing listening on it.
std::uint16_t closed_port();

// Polls until something accepts connections on 127.0.0.1:`port`, `alive` turns false or
// `limit` passes; true when the port accepts.
bool wait_until_accepting(std::uint16_t port, const std::function<bool()>& alive,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace loopback
