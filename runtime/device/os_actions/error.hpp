#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <string_view>
#include <utility>

namespace mirn::os_actions {

// Why an operation failed, for callers that branch on it; the text is what a person reads.
enum class ErrorKind {
    NotFound,     // the named network, device, queue, job, user ... does not exist
    Invalid,      // an argument was refused
    Unavailable,  // the hardware or service is absent or switched off
    Conflict,     // the item is in a state that does not allow the change
    Failed,       // the device or a helper refused or failed
};

struct Error {
    ErrorKind kind = ErrorKind::Failed;
    std::string message;

    Error() = default;
    Error(ErrorKind k, std::string text) : kind(k), message(std::move(text)) {}

    std::string_view text() const noexcept { return message; }
};

// The result with its error reduced to the text a person reads, for callers that only show it.
template <class T>
std::expected<T, std::string> with_message(std::expected<T, Error> result) {
    if (!result) return std::unexpected(std::move(result.error().message));
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(*result);
    }
}

}  // namespace mirn::os_actions
