/*
 * Binds PowerAccess to the charge-cap listing. charge_limits asks the battery service and records
 * the answer in the listing before returning it. latest instead builds a snapshot PowerAccess
 * whose charge_limits replays the last recorded reading without asking, and whose own latest is
 * null.
 */
#include "panes/power/power_access.hpp"

#include <string>
#include <utility>

#include "panes/power/power_listing.hpp"

namespace settings {

namespace {

using ChargeLimits = std::expected<std::optional<std::vector<std::uint32_t>>, std::string>;

// The three outcomes of a reading map onto ChargeLimits: a failed read passes its message through,
// no charge control becomes an empty optional, and otherwise the supported percentages are
// returned.
ChargeLimits limits_of(panes::power::ChargeCapReading capability) {
    if (!capability) return std::unexpected(std::move(capability.error()));
    if (!*capability) return std::nullopt;
    return std::move((*capability)->supported_percentages);
}

// A check that had to ask leaves its answer as the latest reading.
ChargeLimits charge_limits() {
    auto& listing = panes::power::charge_cap_listing();
    // The source version is taken before the ask, so the reading is remembered under the version
    // that was current when the question was put.
    std::string version = listing.source_version();
    panes::power::ChargeCapReading capability = panes::power::ask_charge_cap();
    listing.remember(capability, std::move(version));
    return limits_of(std::move(capability));
}

std::shared_ptr<const PowerAccess> last_read_charge_limits() {
    auto known = panes::power::charge_cap_listing().latest_reading();
    if (!known) return nullptr;
    // The limits are converted once and the lambda returns a copy on each call; latest is null, so
    // a snapshot never leads to another snapshot.
    return std::make_shared<const PowerAccess>(
        PowerAccess{[limits = limits_of(std::move(*known))] { return limits; }, nullptr});
}

}  // namespace

PowerAccess live_power_access() { return {charge_limits, last_read_charge_limits}; }

}  // namespace settings
