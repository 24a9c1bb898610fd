#pragma once

#include "rt/overloaded.hpp"

namespace settings {

using mirn::rt::Overloaded;

}  // namespace settings
