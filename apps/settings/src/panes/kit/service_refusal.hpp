#pragma once

// A refusal a page keeps until the next press replaces it, unless all it said was that the
// service was away ("CUPS is not running on this system", "BlueZ did not answer in time"):
// that stops being true the moment the service answers again, and a page that still says it
// then tells the person to wait for something that already came back. Every page that keeps
// such a refusal drops it here when a reading of that service succeeds. UI thread only.

#include <optional>
#include <string>

#include "os_actions/service_away.hpp"

namespace settings::panes {

// Drops `refusal` when it says a service is away; answers whether it did.
inline bool drop_when_service_answers(std::optional<std::string>& refusal) {
    if (!refusal || !mirn::os_actions::says_service_away(*refusal)) return false;
    refusal.reset();
    return true;
}

}  // namespace settings::panes
