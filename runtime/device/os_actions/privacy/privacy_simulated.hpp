#pragma once

// For privacy_backend.cpp only: the privacy status of the simulated device document
// (privacy_simulated.cpp), filled into the backend table.

#include "os_actions/privacy/privacy_backend.hpp"

namespace mirn::os_actions::privacy::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::privacy::simulated
