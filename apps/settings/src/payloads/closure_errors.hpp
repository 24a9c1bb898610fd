#pragma once

// Internal errors of action closures. Resources built from their catalogues never reach them: a
// closure is made only for the identifiers and the argument kind its catalogue lists.

#include <string_view>

namespace settings::actions {

inline constexpr std::string_view unlisted_action_id =
    "action id is validated before constructing the closure";
inline constexpr std::string_view input_bool_kind_mismatch =
    "input bool resources only contain boolean operations";
inline constexpr std::string_view input_number_kind_mismatch =
    "input number resources only contain numeric operations";
inline constexpr std::string_view time_bool_kind_mismatch = "time boolean resource must be boolean";

}  // namespace settings::actions
