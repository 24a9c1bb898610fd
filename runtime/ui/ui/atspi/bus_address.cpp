/*
 * Finds the address of the accessibility bus. A non-empty environment variable wins outright.
 * Otherwise a fresh session-bus connection asks the accessibility service's GetAddress, waiting at
 * most five seconds. An empty answer or any bus error yields none.
 */
#include "ui/atspi/bus_address.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdlib>

#include "ui/atspi/vocabulary.hpp"

namespace mirn::ui::atspi {

std::optional<std::string> find_accessibility_bus(
    const std::optional<std::string>& session_address) {
    constexpr auto kAnswerLimit = std::chrono::seconds(5);
    if (const char* set = std::getenv(std::string(kBusAddressVariable).c_str());
        set != nullptr && *set != '\0') {
        return std::string(set);
    }
    try {
        auto session = session_address
                           ? sdbus::createSessionBusConnectionWithAddress(*session_address)
                           : sdbus::createSessionBusConnection();
        auto bus = sdbus::createProxy(*session, std::string(kBusName), std::string(kBusPath));
        std::string address;
        bus->callMethod("GetAddress")
            .onInterface(std::string(kBusInterface))
            .withTimeout(kAnswerLimit)
            .storeResultsTo(address);
        // An empty address names no bus, so it is reported as none rather than passed on as a
        // place to connect.
        if (address.empty()) return std::nullopt;
        return address;
    } catch (const sdbus::Error&) {
        // The usual case without assistive technology: nothing to say.
        return std::nullopt;
    }
}

}  // namespace mirn::ui::atspi
