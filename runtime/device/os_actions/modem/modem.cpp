/*
 * Simulated modem backend: it answers the modem operations from the "modem" section of the device
 * document rather than from a real modem. Listing reads the section and turns every SIM of every
 * modem into a MobileSim. Unlocking edits the section in place through change_record: it checks
 * the PIN's format, then its stored digest, and counts down the SIM's attempts. fill puts both
 * functions into the backend table.
 */
#include "os_actions/modem/modem.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "os_actions/device_access.hpp"
#include "os_actions/modem/modem_checks.hpp"
#include "os_actions/modem/modem_record.hpp"
#include "os_actions/modem/modem_simulated.hpp"
#include "sim_device/secret_digest.hpp"

namespace mirn::os_actions::modem {
namespace {

using mirn::os_actions::detail::fail;
using stored::Modem;
using stored::Modems;
using stored::Sim;

constexpr std::string_view kSection = "modem";

}  // namespace

namespace simulated {
namespace {

std::expected<std::vector<MobileSim>, Error> list_mobile_sims() {
    return mirn::os_actions::detail::read_section<Modems>(
        kSection, [](const Modems& section) -> std::expected<std::vector<MobileSim>, Error> {
            std::vector<MobileSim> sims;
            for (const Modem& modem : section.modems) {
                for (const Sim& sim : modem.sims) {
                    // The arguments follow MobileSim's member order, so pin_retries lands in
                    // unlock_retries, and a missing operator name becomes an empty string.
                    sims.push_back(MobileSim{modem.path, sim.identifier,
                                             sim.operator_name.value_or(""), sim.locked,
                                             sim.pin_retries});
                }
            }
            return sims;
        });
}

std::expected<void, Error> unlock_mobile_sim_on(const std::string& modem,
                                                const mirn::secret::SecretString& pin) {
    if (auto checked = detail::check_pin(pin); !checked) return checked;
    std::optional<Error> wrong_pin;
    auto outcome = mirn::os_actions::detail::change_record<Modems>(
        kSection, [&](Modems& section) -> std::expected<void, Error> {
            const auto entry = std::ranges::find(section.modems, modem, &Modem::path);
            if (entry == section.modems.end()) {
                return fail(ErrorKind::NotFound, "modem " + modem + " is no longer available");
            }
            // Only the first locked SIM of the modem is tried, so a modem holding two locked SIMs
            // needs one call for each.
            const auto sim = std::ranges::find_if(entry->sims, &Sim::locked);
            if (sim == entry->sims.end()) {
                return fail(ErrorKind::Conflict, "the SIM is already unlocked");
            }
            const std::uint32_t retries = sim->pin_retries;
            if (retries == 0) {
                return fail(ErrorKind::Conflict,
                            "the SIM is blocked; its PUK from the carrier is needed");
            }
            // A SIM with no stored digest accepts any PIN that passed check_pin.
            if (sim->pin_digest && !mirn::sim_device::secret_matches(*sim->pin_digest, pin)) {
                // A wrong PIN still costs an attempt, so this change is saved and reported after.
                sim->pin_retries = retries - 1;
                // Example: with 3 attempts a wrong PIN stores 2 and reports "2 attempts left".
                // With 1 it stores 0 and reports that the SIM is now blocked, and the next call
                // stops at the retries == 0 conflict.
                wrong_pin = detail::wrong_pin(retries - 1);
                return {};
            }
            sim->locked = false;
            // A correct PIN restores the full 3 attempts.
            sim->pin_retries = 3;
            return {};
        });
    // A failure of the change itself, or a NotFound or Conflict, is returned first. The wrong PIN
    // is reported only once its lowered count has been saved.
    if (!outcome) return outcome;
    if (wrong_pin) return std::unexpected(std::move(*wrong_pin));
    return {};
}

}  // namespace

void fill(Backend& slots) {
    slots.list_mobile_sims = list_mobile_sims;
    slots.unlock_mobile_sim_on = unlock_mobile_sim_on;
}

}  // namespace simulated
}  // namespace mirn::os_actions::modem
