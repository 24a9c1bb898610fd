#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>

namespace mirn::ui::host {

// The host serves only callers running as the program's own user. `caller` is the uid the bus
// reports for the sender, none when it could not tell; an unknown caller is refused. The error
// text goes back to the refused caller.
std::expected<void, std::string> check_caller(std::optional<uid_t> caller, uid_t own);

}  // namespace mirn::ui::host
