#pragma once

// Which announcements of UPower and the power-profiles service change what the Power page
// shows. A battery's poll time, voltage and temperature move at every poll and are not shown;
// nor is the log of calls a mock of either service sends as signals.

#include "os_actions/service_watch.hpp"
#include "panes/kit/service_changes.hpp"

namespace settings::panes::power {

ReadingParts power_announcement(const mirn::os_actions::ServiceSignal& signal);

}  // namespace settings::panes::power
