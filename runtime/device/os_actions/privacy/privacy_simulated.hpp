#pragma once

// For the implementation files of os_actions only: the privacy status of the simulated device
// document, used when MIRN_DEVICE_STATE names one.

#include "os_actions/privacy/privacy.hpp"

namespace mirn::os_actions::privacy::simulated {

PrivacyStatus get_privacy_status();

}  // namespace mirn::os_actions::privacy::simulated
