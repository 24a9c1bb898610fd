#pragma once

#include <expected>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "rt/task.hpp"

namespace mirn::rt {

// Why a thread could not be started, in words for the person.
struct ThreadStartError {
    std::string text;
};

// Starts `body` on a new thread named `name` (cut to the kernel's 15 bytes). The body may take a
// std::stop_token, which the returned std::jthread requests when it is dropped; callers that want
// a detached worker call detach() on it. An exception escaping the body ends only that thread and
// is reported on standard error.
std::expected<std::jthread, ThreadStartError> spawn_named_thread(
    std::string name, std::move_only_function<void(std::stop_token)> body);

template <class F>
std::expected<std::jthread, ThreadStartError> spawn_named(std::string name, F&& body) {
    auto adapted = detail::taking_stop_token(std::forward<F>(body));
    return spawn_named_thread(std::move(name),
                              [adapted = std::move(adapted)](std::stop_token stop) mutable {
                                  static_cast<void>(adapted(std::move(stop)));
                              });
}

}  // namespace mirn::rt
