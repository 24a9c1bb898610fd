#pragma once

// The answers the Power pane gives: the success text of each step, and the answer to a request
// that no step carried out because it changed nothing or could not be carried out here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "operation_state/operation_state.hpp"
#include "os_actions/power/battery.hpp"
#include "os_actions/power/power.hpp"
#include "payloads/payload.hpp"
#include "preferences/device_prefs.hpp"

namespace settings::panes::power {

namespace power_text {
inline constexpr std::string_view kNotSaved = "Power preference was not saved: {}";
inline constexpr std::string_view kProfileActive = "{} is now active.";
inline constexpr std::string_view kProfileUnsupportedNotice =
    "{} is not supported by this device.";
inline constexpr std::string_view kProfileUnsupported =
    "Power profile is not supported by this device.";
inline constexpr std::string_view kWaitingForProfiles =
    "Not done yet: waiting for power-profiles-daemon";
inline constexpr std::string_view kProfileFailed = "Could not change the power profile: {}";
inline constexpr std::string_view kCapConfirmedNotice = "Hardware confirmed a {}% charge cap.";
inline constexpr std::string_view kCapConfirmed = "hardware confirmed a {}% charge cap";
inline constexpr std::string_view kCapFailed = "Charge cap was not applied: {}";
// A request the page could not place in any step; the executor's checks keep it from happening.
inline constexpr std::string_view kNotApplicable = "the Power page cannot apply this request";
}  // namespace power_text

// The text a step reports once it carried out the operation: "Screen blank timeout saved.",
// "Balanced is now active.", "hardware confirmed a 80% charge cap" ...
std::string power_success_text(const actions::PowerOperation& operation);

// The minutes field whose suspend timeout a profile word names: "default" the automatic
// suspend, "saver" and "balanced" theirs, any other word Performance's.
std::uint32_t PowerPrefs::*suspend_minutes_field(std::string_view word);

// What the device and the preferences hold when a request reaches the end of a sync unanswered.
struct PowerApplied {
    const PowerPrefs& prefs;
    // None while the service has not said which profile is active.
    std::optional<mirn::os_actions::power::PowerProfile> profile;
    const std::optional<mirn::os_actions::battery::ChargeCapability>& capability;
    // Why the cap could not be read, when it could not.
    const std::optional<std::string>& capability_failure;
};

// A request whose value is already applied succeeds with its step's own text; any other fails
// with the reason it could not be carried out.
DeviceLocalOutcome unchanged_outcome(const actions::PowerOperation& operation,
                                     const PowerApplied& applied);

}  // namespace settings::panes::power
