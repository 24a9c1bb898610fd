#pragma once

// What a pane's check of one of its operations answers before the executor hands the operation
// on: the refusal, or nothing when it may go on. A request built from a stale view is refused at
// once rather than queued.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

using Refusal = std::optional<std::string>;

inline Refusal refuse(std::string_view message) { return std::string(message); }

inline Refusal refuse_unless(bool allowed, std::string_view message) {
    return allowed ? Refusal{} : refuse(message);
}

// True for a finite value from 0 to 1, both ends included.
inline bool in_unit_range(double value) {
    return std::isfinite(value) && value >= 0.0 && value <= 1.0;
}

}  // namespace settings
