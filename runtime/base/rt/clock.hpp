#pragma once

#include <cstdint>

namespace mirn::rt {

// The present time in whole seconds since the Unix epoch; 0 while the clock is before it.
std::uint64_t unix_now_secs();

}  // namespace mirn::rt
