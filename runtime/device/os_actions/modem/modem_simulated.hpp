#pragma once

// For the implementation files of os_actions only: the modem operations on the simulated device
// document, used when MIRN_DEVICE_STATE names one (tests, benchmarks, the demo).

#include "os_actions/modem/modem.hpp"

namespace mirn::os_actions::modem::simulated {

std::expected<std::vector<MobileSim>, Error> list_mobile_sims();

std::expected<void, Error> unlock_mobile_sim_on(const std::string& modem,
                                                const mirn::secret::SecretString& pin);

}  // namespace mirn::os_actions::modem::simulated
