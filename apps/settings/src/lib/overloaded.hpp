#pragma once

#include "mirn_rt/overloaded.hpp"

namespace settings {

using mirn::rt::Overloaded;

}  // namespace settings
