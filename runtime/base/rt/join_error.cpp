/*
 * Builds JoinError's texts by prefixing the reason, so failed("boom") reads "task failed: boom".
 */
#include "rt/join_error.hpp"

#include <fmt/format.h>

namespace mirn::rt {

JoinError JoinError::cancelled(std::string_view reason) {
    return {Kind::cancelled, fmt::format("task was cancelled: {}", reason)};
}

JoinError JoinError::failed(std::string_view what) {
    return {Kind::failed, fmt::format("task failed: {}", what)};
}

JoinError JoinError::failed_unknown() {
    return {Kind::failed, "task failed with an unknown error"};
}

}  // namespace mirn::rt
