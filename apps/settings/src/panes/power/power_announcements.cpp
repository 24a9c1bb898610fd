/*
 * Decides which parts of the Power reading a service signal invalidates. A properties-changed
 * signal counts as a whole-reading change unless every property it names is one of the four
 * unshown ones. UPower's device added or removed signals count as whole-reading changes, and its
 * other signals count as none. Every other signal falls through to standard_changes.
 */
#include "panes/power/power_announcements.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace settings::panes::power {

ReadingParts power_announcement(const mirn::os_actions::ServiceSignal& signal) {
    static constexpr std::array<std::string_view, 4> kNotShown = {"UpdateTime", "Voltage",
                                                                  "Temperature", "Luminosity"};
    if (signal.interface == "org.freedesktop.DBus.Properties" &&
        signal.member == "PropertiesChanged") {
        // Example: {"Voltage", "Percentage"} is shown because Percentage is not excluded, while
        // {"Voltage", "Temperature"} yields 0; an empty list names nothing, so it is treated as a
        // full change.
        const bool shown = signal.properties.empty() ||
                           std::ranges::any_of(signal.properties, [](const std::string& name) {
                               return std::ranges::find(kNotShown, name) == kNotShown.end();
                           });
        return shown ? kWholeReading : 0;
    }
    // UPower names a battery or a mouse coming and going by its own signals.
    if (signal.interface == "org.freedesktop.UPower") {
        return signal.member == "DeviceAdded" || signal.member == "DeviceRemoved" ? kWholeReading
                                                                                  : 0;
    }
    return standard_changes(signal);
}

}  // namespace settings::panes::power
