/*
 * Reads and unlocks SIM cards through ModemManager on the system bus, with every call wrapped in
 * with_service. modems fetches the managed objects once per call and keeps those exposing the
 * Modem interface. Listing reads each modem's SIM object and prefers the 3GPP registration's
 * operator name. Unlocking looks the modem up again in a fresh list, checks that its SIM waits for
 * a PIN, and sends the PIN with SendPin, turning an incorrect-password error into the shared
 * wrong-PIN failure.
 */
#include "os_actions/modem/modem_manager.hpp"

#include "os_actions/modem/modem_checks.hpp"
#include "os_actions/system_bus.hpp"

// Modems and their SIM cards, from ModemManager.
namespace mirn::os_actions::modem::system {
namespace {

using system_bus::ServiceCall;
using system_bus::value_or;

constexpr const char* kService = "org.freedesktop.ModemManager1";
constexpr const char* kTitle = "ModemManager";
constexpr const char* kRootPath = "/org/freedesktop/ModemManager1";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kModem = "org.freedesktop.ModemManager1.Modem";
constexpr const char* kModem3gpp = "org.freedesktop.ModemManager1.Modem.Modem3gpp";
constexpr const char* kSim = "org.freedesktop.ModemManager1.Sim";
// The lock a SIM asks its PIN for.
constexpr std::uint32_t kLockSimPin = 2;

using Interfaces = std::map<std::string, system_bus::Properties>;
using Objects = std::map<sdbus::ObjectPath, Interfaces>;

Objects modems(ServiceCall& call) {
    auto objects = system_bus::bounded_answer<Objects>(call.object(kRootPath), kObjectManager,
                                                       "GetManagedObjects");
    // Objects without the Modem interface are dropped, so callers can use at(kModem) on every
    // entry left.
    std::erase_if(objects, [](const auto& entry) { return !entry.second.contains(kModem); });
    return objects;
}

std::string sim_of(const system_bus::Properties& modem) {
    // A SIM path of "/" is read as no SIM, and an empty result tells callers to skip the modem.
    const std::string sim = value_or<sdbus::ObjectPath>(modem, "Sim", sdbus::ObjectPath("/"));
    return sim == "/" ? std::string() : sim;
}

// UnlockRetries maps lock kinds to the attempts left. Only the SIM PIN lock is read, and a missing
// entry counts as 0.
std::uint32_t pin_retries(const system_bus::Properties& modem) {
    const auto retries =
        value_or<std::map<std::uint32_t, std::uint32_t>>(modem, "UnlockRetries", {});
    const auto found = retries.find(kLockSimPin);
    return found == retries.end() ? 0 : found->second;
}

std::expected<std::vector<MobileSim>, Error> list_mobile_sims() {
    return system_bus::with_service(
        kService, kTitle, [](ServiceCall& call) -> std::expected<std::vector<MobileSim>, Error> {
            std::vector<MobileSim> sims;
            for (const auto& [path, interfaces] : modems(call)) {
                const auto& modem = interfaces.at(kModem);
                const std::string sim = sim_of(modem);
                if (sim.empty()) continue;
                // The SIM's own properties come from its object path, read with bounded texts.
                const auto card = call.bounded_properties(sim, kSim);
                MobileSim entry;
                entry.modem = path;
                entry.identifier = value_or<std::string>(card, "SimIdentifier", {});
                entry.operator_name = value_or<std::string>(card, "OperatorName", {});
                if (const auto network = interfaces.find(kModem3gpp); network != interfaces.end()) {
                    // The network the modem is registered on names the operator best.
                    if (auto name = value_or<std::string>(network->second, "OperatorName", {});
                        !name.empty()) {
                        entry.operator_name = name;
                    }
                }
                // A SIM counts as locked only when the modem waits for the SIM PIN, so any other
                // UnlockRequired value shows it as unlocked.
                entry.locked = value_or<std::uint32_t>(modem, "UnlockRequired", 0) == kLockSimPin;
                entry.unlock_retries = pin_retries(modem);
                sims.push_back(std::move(entry));
            }
            return sims;
        });
}

std::expected<void, Error> unlock_mobile_sim_on(const std::string& modem,
                                                const mirn::secret::SecretString& pin) {
    if (auto checked = detail::check_pin(pin); !checked) return checked;
    return system_bus::with_service(
        kService, kTitle, [&](ServiceCall& call) -> std::expected<void, Error> {
            // The list is fetched again, so a modem removed since it was listed gives NotFound
            // rather than a bus error.
            const Objects found = modems(call);
            const auto entry = found.find(sdbus::ObjectPath(modem));
            if (entry == found.end()) {
                return std::unexpected(
                    Error{ErrorKind::NotFound, "modem " + modem + " is no longer available"});
            }
            const auto& properties = entry->second.at(kModem);
            const std::string sim = sim_of(properties);
            // No SIM and no PIN lock give the same Conflict, since either way there is nothing to
            // unlock.
            if (sim.empty() ||
                value_or<std::uint32_t>(properties, "UnlockRequired", 0) != kLockSimPin) {
                return std::unexpected(Error{ErrorKind::Conflict, "the SIM is already unlocked"});
            }
            // The attempts are read before SendPin so the failure can state one fewer.
            const std::uint32_t retries = pin_retries(properties);
            // The PIN is copied into a std::string to pass as the method argument, and the copy is
            // zeroed on success, on a wrong PIN and before a rethrow.
            std::string digits(pin.view());
            try {
                call.object(sim).callMethod("SendPin").onInterface(kSim).withArguments(digits);
            } catch (const sdbus::Error& error) {
                std::fill(digits.begin(), digits.end(), '\0');
                if (error.getName().ends_with(".IncorrectPassword")) {
                    // Example: with 3 attempts the failure says 2 are left. With 0 it stays at 0
                    // instead of wrapping around the unsigned value.
                    return std::unexpected(detail::wrong_pin(retries > 0 ? retries - 1 : 0));
                }
                // Any other bus error is rethrown for with_service to handle.
                throw;
            }
            std::fill(digits.begin(), digits.end(), '\0');
            return {};
        });
}

}  // namespace

void fill(Backend& slots) {
    slots.list_mobile_sims = list_mobile_sims;
    slots.unlock_mobile_sim_on = unlock_mobile_sim_on;
}

}  // namespace mirn::os_actions::modem::system
