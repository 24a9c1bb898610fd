/*
 * Lists every SIM of every modem in the device document and unlocks a locked SIM with its PIN.
 * Both calls go through detail::read_device or detail::change_device, which hand a lambda the
 * parsed JSON document. list_mobile_sims only reads that document, while unlock_mobile_sim_on
 * edits the chosen modem's first locked SIM inside the change and reports a wrong PIN only after
 * the change call returns.
 */
#include "os_actions/modem.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "os_actions/device_access.hpp"
#include "sim_device/secret_digest.hpp"

namespace os_actions::modem {
namespace {

using detail::fail;
using detail::find_by;
using detail::Json;

}  // namespace

std::expected<std::vector<MobileSim>, Error> list_mobile_sims() {
    return detail::read_device([](const Json& doc) -> std::expected<std::vector<MobileSim>, Error> {
        std::vector<MobileSim> sims;
        // Flattens all modems into one list: a modem with two SIMs yields two entries sharing its
        // path, and a missing operator becomes an empty string.
        for (const Json& modem : doc.at("modem").at("modems")) {
            for (const Json& sim : modem.at("sims")) {
                sims.push_back(MobileSim{modem.at("path").get<std::string>(),
                                         sim.at("identifier").get<std::string>(),
                                         sim.value("operator", ""), sim.at("locked").get<bool>(),
                                         sim.at("pin_retries").get<std::uint32_t>()});
            }
        }
        return sims;
    });
}

std::expected<void, Error> unlock_mobile_sim_on(const std::string& modem,
                                                const mirn::secret::SecretString& pin) {
    // The PIN's shape is checked before the device document is opened, so a malformed PIN costs no
    // retry.
    const std::string_view digits = pin.view();
    if (digits.size() < 4 || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return fail(ErrorKind::Invalid, "a SIM PIN has 4 to 8 digits");
    }
    // Carries a wrong-PIN error out of the lambda, which itself returns success so that its edit
    // is kept.
    std::optional<Error> wrong_pin;
    auto outcome = detail::change_device([&](Json& doc) -> std::expected<void, Error> {
        Json* entry = find_by(doc.at("modem").at("modems"), "path", modem);
        if (entry == nullptr) {
            return fail(ErrorKind::NotFound, "modem " + modem + " is no longer available");
        }
        Json& sims = entry->at("sims");
        // Takes the first locked SIM of this modem; the SIM is not chosen by its identifier.
        auto sim = std::find_if(sims.begin(), sims.end(),
                                [](const Json& s) { return s.at("locked").get<bool>(); });
        if (sim == sims.end()) return fail(ErrorKind::Conflict, "the SIM is already unlocked");
        const auto retries = sim->at("pin_retries").get<std::uint32_t>();
        // With zero retries left no PIN is compared and nothing is changed.
        if (retries == 0) {
            return fail(ErrorKind::Conflict,
                        "the SIM is blocked; its PUK from the carrier is needed");
        }
        // When no pin_digest is stored, any well-formed PIN unlocks the SIM.
        if (auto digest = detail::optional_text(*sim, "pin_digest");
            digest && !sim_device::secret_matches(*digest, pin)) {
            // A wrong PIN still costs an attempt, so this change is saved and reported after.
            (*sim)["pin_retries"] = retries - 1;
            // Example: 3 retries and a wrong PIN leave 2 and the message "2 attempts left"; with 1
            // retry the count drops to 0, the SIM is reported blocked, and later calls stop at the
            // zero check.
            wrong_pin = Error{
                ErrorKind::Failed,
                retries - 1 == 0   ? std::string("incorrect PIN; the SIM is now blocked")
                : retries - 1 == 1 ? std::string("incorrect PIN; 1 attempt left")
                                   : fmt::format("incorrect PIN; {} attempts left", retries - 1)};
            return {};
        }
        (*sim)["locked"] = false;
        (*sim)["pin_retries"] = 3;
        return {};
    });
    // A failure of change_device itself, such as the modem no longer being found, is returned
    // ahead of any PIN error.
    if (!outcome) return outcome;
    if (wrong_pin) return std::unexpected(std::move(*wrong_pin));
    return {};
}

}  // namespace os_actions::modem
