#pragma once

#include <string>

namespace mirn::uuid {

// A fresh random (version 4) UUID in its lower-case text form, "xxxxxxxx-xxxx-4xxx-yxxx-..."
// with y one of 8, 9, a, b.
std::string new_v4();

}  // namespace mirn::uuid
