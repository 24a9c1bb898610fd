#pragma once

// Which of BlueZ's announcements change what the Bluetooth page shows: an adapter's power and
// discovery, a device's name, kind, pairing, trust, connection, signal and battery, and devices
// coming and going. Advertising data, services resolved and the like change often during a
// discovery and are not shown; nor is the log of calls a mock of BlueZ sends as signals.

#include "os_actions/service_watch.hpp"
#include "panes/kit/service_changes.hpp"

namespace settings::panes::bluetooth {

ReadingParts bluetooth_announcement(const mirn::os_actions::ServiceSignal& signal);

}  // namespace settings::panes::bluetooth
