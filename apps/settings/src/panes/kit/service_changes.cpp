/*
 * Turns a service watch's signals into stale bits of a pane's reading. The watch's thread asks the
 * interest which parts a signal touches, ORs them into a shared atomic and wakes the window, and
 * the UI thread later empties the atomic with take.
 */
#include "panes/kit/service_changes.hpp"

#include <utility>

#include "os_actions/device_backend.hpp"

namespace settings::panes {

ReadingParts standard_changes(const mirn::os_actions::ServiceSignal& signal) {
    if (signal.owner_changed) return kWholeReading;
    if (signal.interface == "org.freedesktop.DBus.Properties") {
        return signal.member == "PropertiesChanged" ? kWholeReading : 0;
    }
    if (signal.interface == "org.freedesktop.DBus.ObjectManager") {
        return signal.member == "InterfacesAdded" || signal.member == "InterfacesRemoved"
                   ? kWholeReading
                   : 0;
    }
    return 0;
}

ServiceChanges::ServiceChanges(std::vector<std::string> bus_names, ReadingInterest interest,
                               mirn::toolkit::WakeHandle wake)
    : stale_(std::make_shared<std::atomic<ReadingParts>>(0)) {
    if (mirn::os_actions::simulated_device()) return;
    if (!interest) interest = standard_changes;
    watch_ = std::make_unique<mirn::os_actions::ServiceWatch>(
        std::move(bus_names),
        [stale = stale_, interest = std::move(interest), wake = std::move(wake)](
            const mirn::os_actions::ServiceSignal& signal) {
            const ReadingParts parts = interest(signal);
            if (parts == 0) return;
            // Only a part not already stale needs the window: it reads them all at once.
            if ((stale->fetch_or(parts) | ~parts) != kWholeReading) wake.wake();
        });
}

}  // namespace settings::panes
