#pragma once

// For the implementation files of os_actions only: X on the system device document,
// used when MIRN_DEVICE_STATE names one (tests, benchmarks, the demo).

#include "os_actions/modem/modem.hpp"

namespace mirn::os_actions::modem::system {

std::expected<std::vector<MobileSim>, Error> list_mobile_sims();

std::expected<void, Error> unlock_mobile_sim_on(const std::string& modem,
                                                const mirn::secret::SecretString& pin);

}  // namespace mirn::os_actions::modem::system
