#pragma once

// For printing_backend.cpp only: the printing operations on the simulated device document
// (printing_simulated.cpp), filled into the backend table.

#include "os_actions/printing/printing_backend.hpp"

namespace mirn::os_actions::printing::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::printing::simulated
