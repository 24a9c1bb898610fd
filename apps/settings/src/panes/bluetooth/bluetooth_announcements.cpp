/*
 * Decides how much of the Bluetooth reading a BlueZ signal makes stale. A PropertiesChanged signal
 * counts as a whole-reading change only when at least one changed property name is in kShown, and
 * as no change otherwise. Every other signal goes to standard_changes.
 */
#include "panes/bluetooth/bluetooth_announcements.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace settings::panes::bluetooth {

ReadingParts bluetooth_announcement(const mirn::os_actions::ServiceSignal& signal) {
    static constexpr std::array<std::string_view, 14> kShown = {
        "Powered", "PowerState", "Discovering", "Name",    "Alias",     "Icon",       "Class",
        "Paired",  "Bonded",     "Trusted",     "Blocked", "Connected", "RSSI", "Percentage"};
    if (signal.interface == "org.freedesktop.DBus.Properties" &&
        signal.member == "PropertiesChanged") {
        const bool shown = std::ranges::any_of(signal.properties, [](const std::string& name) {
            return std::ranges::find(kShown, name) != kShown.end();
        });
        return shown ? kWholeReading : 0;
    }
    return standard_changes(signal);
}

}  // namespace settings::panes::bluetooth
