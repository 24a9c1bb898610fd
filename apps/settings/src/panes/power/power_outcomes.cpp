/*
 * Builds the texts and outcomes the Power pane answers with. power_success_text gives each
 * operation kind its success line. unchanged_outcome judges a request that no step carried out: it
 * compares the requested value with the preferences and device state in a PowerApplied. It reuses
 * that success line when the values match and a refusal message otherwise. suspend_minutes_field
 * maps a profile word to the PowerPrefs member holding its timeout.
 */
#include "panes/power/power_outcomes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>

#include "power_labels/power_labels.hpp"

namespace settings::panes::power {
namespace {

namespace pw = actions::power;

// Shared ending of every branch below: a match reports the kind's own success text, a mismatch the
// given refusal.
DeviceLocalOutcome settled(bool applied, const actions::PowerOperation& operation,
                           std::string_view refusal) {
    if (applied) return DeviceLocalOutcome::success(power_success_text(operation));
    return DeviceLocalOutcome::failure(refusal);
}

}  // namespace

std::string power_success_text(const actions::PowerOperation& operation) {
    return std::visit(
        []<class Op>(const Op& op) -> std::string {
            if constexpr (std::is_same_v<Op, pw::SetChargeLimit>) {
                // The constant is not a literal, so fmt::runtime is used and the format is checked
                // at run time. Its single {} receives the percent.
                return fmt::format(fmt::runtime(power_text::kCapConfirmed), op.percent);
            } else if constexpr (std::is_same_v<Op, pw::SetProfile>) {
                return fmt::format(fmt::runtime(power_text::kProfileActive), op.profile);
            } else if constexpr (std::is_same_v<Op, pw::SetAutoSuspend>) {
                return "Automatic suspend preference saved.";
            } else if constexpr (std::is_same_v<Op, pw::SetBlankTimeout>) {
                return "Screen blank timeout saved.";
            } else if constexpr (std::is_same_v<Op, pw::SetLockTimeout>) {
                return "Automatic lock timeout saved.";
            } else if constexpr (std::is_same_v<Op, pw::SetSuspendTimeout>) {
                // Other words appear as they stand, so "saver" gives "saver suspend timeout
                // saved."
                if (op.profile == "default") return "Suspend timeout saved.";
                return fmt::format("{} suspend timeout saved.", op.profile);
            } else if constexpr (std::is_same_v<Op, pw::SetLidAction>) {
                return "Lid-close action saved.";
            } else if constexpr (std::is_same_v<Op, pw::SetPowerKeyAction>) {
                return "Power-key action saved.";
            } else {
                return "Critical-battery action saved.";
            }
        },
        operation);
}

// The checks mirror check_power. A request that passed those checks but matches nothing applied
// still fails here, with the same message.
DeviceLocalOutcome unchanged_outcome(const actions::PowerOperation& operation,
                                     const PowerApplied& applied) {
    const PowerPrefs& prefs = applied.prefs;
    auto outcome = [&]<class Op>(const Op& op) -> DeviceLocalOutcome {
        if constexpr (std::is_same_v<Op, pw::SetChargeLimit>) {
            const auto& cap = applied.capability;
            const bool supported =
                cap && std::ranges::find(cap->supported_percentages, op.percent) !=
                           cap->supported_percentages.end();
            // Success needs a known cap whose current value equals the request and is also a
            // supported value. With current 80 and supported {60, 80, 100}, 80 succeeds and 60
            // fails.
            return settled(supported && cap->current == op.percent, operation,
                           power_refusal::kChargeCapUnavailable);
        } else if constexpr (std::is_same_v<Op, pw::SetProfile>) {
            // An unknown active profile never matches, even for a valid label.
            return settled(
                applied.profile && power_profile_from_label(op.profile) == applied.profile,
                operation, power_refusal::kUnsupportedProfile);
        } else if constexpr (std::is_same_v<Op, pw::SetAutoSuspend>) {
            // A boolean cannot be an unsupported value, so a mismatch gets the generic
            // kNotApplicable.
            return settled(op.enabled == prefs.auto_suspend, operation, power_text::kNotApplicable);
        } else if constexpr (std::is_same_v<Op, pw::SetBlankTimeout>) {
            return settled(idle_minutes_from_label(op.label) == prefs.blank_minutes, operation,
                           power_refusal::kUnsupportedBlank);
        } else if constexpr (std::is_same_v<Op, pw::SetLockTimeout>) {
            return settled(idle_minutes_from_label(op.label) == prefs.lock_minutes, operation,
                           power_refusal::kUnsupportedLock);
        } else if constexpr (std::is_same_v<Op, pw::SetSuspendTimeout>) {
            const auto words = suspend_profile_words();
            // The word is checked before suspend_minutes_field, which would otherwise map an
            // unknown word to Performance's field.
            if (std::ranges::find(words, op.profile) == words.end()) {
                return DeviceLocalOutcome::failure(power_refusal::kUnsupportedProfileTimeout);
            }
            return settled(
                suspend_minutes_from_label(op.label) == prefs.*suspend_minutes_field(op.profile),
                operation, power_refusal::kUnsupportedSuspend);
        } else {
            // held defaults to the critical action. The two if constexpr lines replace it for the
            // lid and power-key kinds.
            PowerAction held = prefs.critical_action;
            if constexpr (std::is_same_v<Op, pw::SetLidAction>) held = prefs.lid_close_action;
            if constexpr (std::is_same_v<Op, pw::SetPowerKeyAction>) held = prefs.power_key_action;
            return settled(power_action_index(op.action) == held, operation,
                           power_refusal::kUnsupportedPowerAction);
        }
    };
    return std::visit(outcome, operation);
}

// Always returns a valid member: only the three exact words are told apart, and everything else
// falls to Performance.
std::uint32_t PowerPrefs::*suspend_minutes_field(std::string_view word) {
    if (word == "default") return &PowerPrefs::suspend_minutes;
    if (word == "saver") return &PowerPrefs::saver_suspend_minutes;
    if (word == "balanced") return &PowerPrefs::balanced_suspend_minutes;
    return &PowerPrefs::performance_suspend_minutes;
}

}  // namespace settings::panes::power
