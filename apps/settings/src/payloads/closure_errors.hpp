#pragma once

// Internal errors of action closures. Resources built from their catalogues never reach them: a
// closure is made only for the identifiers and the argument kind its catalogue lists.

#include <string_view>

namespace settings::actions {

inline constexpr std::string_view kUnlistedActionId =
    "action id is validated before constructing the closure";
inline constexpr std::string_view kInputBoolKindMismatch =
    "input bool resources only contain boolean operations";
inline constexpr std::string_view kInputNumberKindMismatch =
    "input number resources only contain numeric operations";
inline constexpr std::string_view kTimeBoolKindMismatch = "time boolean resource must be boolean";

}  // namespace settings::actions
