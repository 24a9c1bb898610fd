/*
 * Holds the PIN format check and the wrong-PIN failure that both modem backends share, so both
 * give the same wording.
 */
#include "os_actions/modem/modem_checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace mirn::os_actions::modem::detail {

std::expected<void, Error> check_pin(const mirn::secret::SecretString& pin) {
    const std::string_view digits = pin.view();
    // Example: "123" and "123456789" are rejected, and "0000" is accepted.
    if (digits.size() < 4 || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::unexpected(Error{ErrorKind::Invalid, "a SIM PIN has 4 to 8 digits"});
    }
    return {};
}

Error wrong_pin(std::uint32_t retries_left) {
    // Example: 0 gives the blocked text, 1 gives "1 attempt left", and 2 gives "2 attempts left".
    if (retries_left == 0) return {ErrorKind::Failed, "incorrect PIN; the SIM is now blocked"};
    if (retries_left == 1) return {ErrorKind::Failed, "incorrect PIN; 1 attempt left"};
    return {ErrorKind::Failed, fmt::format("incorrect PIN; {} attempts left", retries_left)};
}

}  // namespace mirn::os_actions::modem::detail
