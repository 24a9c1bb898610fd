#pragma once

// How long this program waits for a system service: for one call, and for one operation's whole
// conversation with it. A reading of several operations gives up once that much time has gone.

#include <chrono>

namespace mirn::os_actions::system_bus {

inline constexpr std::chrono::seconds kCallLimit{5};
// The longest one operation's whole conversation with a service lasts: a service that answers
// each call just within kCallLimit does not hold a reading for minutes. Each call waits for what
// is left of it at most.
inline constexpr std::chrono::seconds kConversationLimit{2 * kCallLimit};

}  // namespace mirn::os_actions::system_bus
