#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "actions/invocation.hpp"

namespace mirn::ui::host {

// 16 bytes from the kernel's random source; the error text says why none could be had.
std::expected<actions::InvocationId, std::string> random_invocation_id();

// 32 lower-case hexadecimal digits.
std::string invocation_hex(const actions::InvocationId& id);

// The id written as 32 hexadecimal digits (either case); none for any other text.
std::optional<actions::InvocationId> parse_invocation_hex(std::string_view text);

}  // namespace mirn::ui::host
