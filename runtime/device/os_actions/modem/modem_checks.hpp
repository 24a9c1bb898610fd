#pragma once

// For the implementation files of os_actions only: what every modem backend checks and says.

#include <cstdint>
#include <expected>

#include "os_actions/error.hpp"
#include "secret/secret_string.hpp"

namespace mirn::os_actions::modem::detail {

// A SIM PIN has 4 to 8 digits.
std::expected<void, Error> check_pin(const mirn::secret::SecretString& pin);
// The failure of a wrong PIN, with the attempts the SIM has left.
Error wrong_pin(std::uint32_t retries_left);

}  // namespace mirn::os_actions::modem::detail
