/*
 * Translates power profiles, power actions and idle or suspend timeouts between their values and
 * the labels shown to people, using fixed constexpr tables. Parallel arrays are matched by
 * position, and each timeout table pairs a label with its minutes, with 0 meaning Never. Turning a
 * value into a label never fails and falls back to a set label instead; turning a label into a
 * value answers nullopt for any label that is not listed.
 */
#include "power_labels/power_labels.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace settings {
namespace {

using mirn::os_actions::power::PowerProfile;

using Timeout = std::pair<std::string_view, std::uint32_t>;

// Parallel to kProfiles: the label at index i names the profile at index i, so both arrays must
// keep one order.
constexpr std::array<std::string_view, 3> kProfileLabels = {"Power Saver", "Balanced",
                                                            "Performance"};
constexpr std::array<PowerProfile, 3> kProfiles = {PowerProfile::PowerSaver, PowerProfile::Balanced,
                                                   PowerProfile::Performance};
constexpr std::array<std::string_view, 3> kActionLabels = {"Suspend", "Lock screen", "Do nothing"};
constexpr std::array<PowerAction, 3> kActions = {PowerAction::Suspend, PowerAction::Lock,
                                                 PowerAction::Ignore};
// Shared by the blank and lock timeouts; "Never" is stored as 0 minutes.
constexpr std::array<Timeout, 6> kIdleTable = {{{"1 minute", 1},
                                                {"5 minutes", 5},
                                                {"10 minutes", 10},
                                                {"15 minutes", 15},
                                                {"30 minutes", 30},
                                                {"Never", 0}}};
// Unlike kIdleTable, it has no "1 minute" entry and adds 45 minutes and 1 hour, so
// suspend_timeout_label(1) falls back to "15 minutes".
constexpr std::array<Timeout, 7> kSuspendTable = {{{"5 minutes", 5},
                                                   {"10 minutes", 10},
                                                   {"15 minutes", 15},
                                                   {"30 minutes", 30},
                                                   {"45 minutes", 45},
                                                   {"1 hour", 60},
                                                   {"Never", 0}}};
template <std::size_t N>
constexpr std::array<std::string_view, N> labels_of(const std::array<Timeout, N>& table) {
    std::array<std::string_view, N> labels{};
    for (std::size_t i = 0; i < N; ++i) labels[i] = table[i].first;
    return labels;
}

constexpr auto kIdleLabels = labels_of(kIdleTable);
constexpr auto kSuspendLabels = labels_of(kSuspendTable);
// Fixed words answered by suspend_profile_words; nothing here maps them to a PowerProfile.
constexpr std::array<std::string_view, 4> kSuspendProfiles = {"default", "saver", "balanced",
                                                              "performance"};

template <std::size_t N>
std::string_view label_of(const std::array<Timeout, N>& table, std::uint32_t minutes,
                          std::string_view fallback) {
    // Takes the first entry whose minutes match. For example, 7 matches nothing and gets the
    // fallback, so a blank timeout of 7 reads back as 10 after going through its label.
    auto found = std::ranges::find(table, minutes, &Timeout::second);
    return found == table.end() ? fallback : found->first;
}

template <std::size_t N>
std::optional<std::uint32_t> minutes_of(const std::array<Timeout, N>& table,
                                        std::string_view label) {
    // Matches the label exactly and with case; "never", or "1 hour" in the idle table, gives
    // nullopt.
    auto found = std::ranges::find(table, label, &Timeout::first);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::string_view power_profile_label(PowerProfile profile) {
    auto found = std::ranges::find(kProfiles, profile);
    // An unlisted profile is shown as "Balanced", the label at index 1.
    if (found == kProfiles.end()) return kProfileLabels[1];
    return kProfileLabels[static_cast<std::size_t>(found - kProfiles.begin())];
}

std::optional<PowerProfile> power_profile_from_label(std::string_view label) {
    auto found = std::ranges::find(kProfileLabels, label);
    if (found == kProfileLabels.end()) return std::nullopt;
    return kProfiles[static_cast<std::size_t>(found - kProfileLabels.begin())];
}

std::span<const std::string_view> power_profile_labels() { return kProfileLabels; }

std::string_view power_action_label(PowerAction action) {
    auto found = std::ranges::find(kActions, action);
    // An unlisted action is shown as "Suspend", the first label.
    if (found == kActions.end()) return kActionLabels[0];
    return kActionLabels[static_cast<std::size_t>(found - kActions.begin())];
}

std::optional<PowerAction> power_action_index(std::string_view label) {
    auto found = std::ranges::find(kActionLabels, label);
    if (found == kActionLabels.end()) return std::nullopt;
    return kActions[static_cast<std::size_t>(found - kActionLabels.begin())];
}

// These spans view static arrays, so they stay valid for the life of the program.
std::span<const PowerAction> all_power_actions() { return kActions; }
std::span<const std::string_view> power_action_labels() { return kActionLabels; }
std::span<const std::string_view> idle_timeout_labels() { return kIdleLabels; }
std::span<const std::string_view> suspend_timeout_labels() { return kSuspendLabels; }
std::span<const std::string_view> suspend_profile_words() { return kSuspendProfiles; }

std::string_view blank_timeout_label(std::uint32_t minutes) {
    return label_of(kIdleTable, minutes, "10 minutes");
}

// Uses the same table as the blank timeout but falls back to "5 minutes" instead of "10 minutes".
std::string_view lock_timeout_label(std::uint32_t minutes) {
    return label_of(kIdleTable, minutes, "5 minutes");
}

std::string_view suspend_timeout_label(std::uint32_t minutes) {
    return label_of(kSuspendTable, minutes, "15 minutes");
}

// Serves both blank and lock labels, since both come from kIdleTable; "Never" gives 0.
std::optional<std::uint32_t> idle_minutes_from_label(std::string_view label) {
    return minutes_of(kIdleTable, label);
}

std::optional<std::uint32_t> suspend_minutes_from_label(std::string_view label) {
    return minutes_of(kSuspendTable, label);
}

}  // namespace settings
