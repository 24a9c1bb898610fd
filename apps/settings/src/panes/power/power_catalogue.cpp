/*
 * Builds the Power section's automation resource. section_shell makes the empty section,
 * with_static_actions adds automatic suspend, the seven picks of kPicks and the three action
 * picks, and with_charge_cap adds "set-charge-cap" only when the listing's current reading holds a
 * capability. Each action's closure turns its arguments into a PowerOperation and encodes it as
 * the fixed power-operation command. The binding functions rebuild a resource and look a spec up
 * in it by id.
 */
#include "panes/power/power_catalogue.hpp"

#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "panes/power/power_listing.hpp"
#include "payloads/command_of.hpp"
#include "power_labels/power_labels.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/spec_builders.hpp"
#include "sidebar/section.hpp"

namespace settings::panes::power {
namespace {

namespace ma = mirn::actions;
namespace pw = actions::power;
using actions::PowerOperation;

using Choices = std::span<const std::string_view>;

// The first table: the picks whose tag selects the variant.
struct PickRow {
    std::string_view id;
    std::string_view label;
    Choices (*choices)();
    std::string_view tag;
};

// Rows appear as actions in this order. The tag picks the operation in pick_operation: "active",
// "blank" and "lock" have their own variants, and any other tag, such as "default" or "saver",
// becomes a SetSuspendTimeout carrying the tag as its word.
const std::array<PickRow, 7> kPicks = {{
    {"profile", "Set power profile", power_profile_labels, "active"},
    {"suspend-after", "Set idle suspend delay", suspend_timeout_labels, "default"},
    {"blank-after", "Set screen blank delay", idle_timeout_labels, "blank"},
    {"lock-after", "Set automatic lock delay", idle_timeout_labels, "lock"},
    {"saver-suspend", "Set Power Saver suspend delay", suspend_timeout_labels, "saver"},
    {"balanced-suspend", "Set Balanced suspend delay", suspend_timeout_labels, "balanced"},
    {"performance-suspend", "Set Performance suspend delay", suspend_timeout_labels, "performance"},
}};

// The second table: the three actions, each offering the three action labels.
struct ActionRow {
    std::string_view id;
    std::string_view label;
    std::string_view tag;
};

constexpr std::array<ActionRow, 3> kActionRows = {{
    {"lid", "Set lid-close action", "lid"},
    {"power_key", "Set power-key action", "power-key"},
    {"critical", "Set critical-battery action", "critical"},
}};

std::vector<std::string> texts(Choices choices) { return {choices.begin(), choices.end()}; }

PowerOperation pick_operation(std::string_view tag, std::string text) {
    if (tag == "active") return pw::SetProfile{std::move(text)};
    if (tag == "blank") return pw::SetBlankTimeout{std::move(text)};
    if (tag == "lock") return pw::SetLockTimeout{std::move(text)};
    return pw::SetSuspendTimeout{std::string(tag), std::move(text)};
}

// Any tag other than "lid" or "power-key" yields SetCriticalAction.
PowerOperation action_operation(std::string_view tag, std::string text) {
    if (tag == "lid") return pw::SetLidAction{std::move(text)};
    if (tag == "power-key") return pw::SetPowerKeyAction{std::move(text)};
    return pw::SetCriticalAction{std::move(text)};
}

auto encode(const PowerOperation& operation) {
    return actions::encode_fixed_operation(operation, actions::command_of<PowerOperation>());
}

// An Effect action of "settings.power-operation" with its contract.
std::expected<ma::ActionSpec, ma::ActionError> power_action(
    std::string_view id, std::string_view label, std::string_view description,
    ma::ActionParam param, actions::ActionClosure closure, std::string_view group_tag) {
    // Every power action is tagged "device-local" plus its group: "power" for the fixed actions
    // and "hardware" for the charge cap.
    return actions::effect_param_spec(id, label, description, actions::command_of<PowerOperation>(),
                                      std::move(param), std::move(closure),
                                      {"device-local", std::string(group_tag)});
}

// A choice whose text is sent unchanged, the empty text when absent.
std::expected<ma::ActionSpec, ma::ActionError> pick_action(
    std::string_view id, std::string_view label, Choices choices,
    PowerOperation (*make)(std::string_view, std::string), std::string_view tag) {
    // The tag is copied into the closure so it does not depend on the caller's storage; a missing
    // choice encodes the operation with the empty text.
    auto closure = [make, tag = std::string(tag)](const ma::ActionArgs& args) {
        return encode(make(tag, args.text("choice").value_or("")));
    };
    return power_action(id, label, actions::kPickDescription, actions::pick_param(texts(choices)),
                        closure, "power");
}

// The actions every device offers, in order.
ma::Resource with_static_actions(ma::Resource resource) {
    auto auto_suspend = [](const ma::ActionArgs& args) {
        // A missing "value" argument encodes SetAutoSuspend{false}.
        return encode(pw::SetAutoSuspend{args.boolean("value").value_or(false)});
    };
    resource = std::move(resource).with_action(
        power_action("auto_suspend", "Set automatic suspend", actions::kSwitchDescription,
                     actions::switch_param(), auto_suspend, "power"));
    for (const PickRow& row : kPicks) {
        resource = std::move(resource).with_action(
            pick_action(row.id, row.label, row.choices(), pick_operation, row.tag));
    }
    for (const ActionRow& row : kActionRows) {
        resource = std::move(resource).with_action(
            pick_action(row.id, row.label, power_action_labels(), action_operation, row.tag));
    }
    return resource;
}

ma::Resource section_shell() {
    return ma::Resource(section_resource_id(Section::Power),
                        std::string(actions::kSectionResourceKind),
                        std::string(section_title(Section::Power)));
}

// Moves every spec out of source, which is then discarded, and appends it after whatever target
// already holds.
void append_actions(ma::Resource& target, ma::Resource source) {
    for (ma::ActionSpec& spec : source.actions()) {
        target.actions().push_back(std::move(spec));
    }
}

ma::Resource with_charge_cap(ma::Resource resource) {
    // Before the first answer, and when the battery has no cap, there is no charge-cap action.
    std::optional<ChargeCapReading> known = charge_cap_listing().current();
    // Three layers must all be present: a reading at all, a reading that did not fail, and a
    // battery that has a cap; if any is missing, the resource is returned unchanged.
    if (!known || !*known || !**known) return resource;
    const auto& capability = **known;
    return std::move(resource).with_action(
        charge_cap_action(capability->supported_percentages, capability->current));
}

}  // namespace

ma::Resource power_resource() { return with_charge_cap(with_static_actions(section_shell())); }

void power_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    append_actions(resource, power_resource());
}

ma::ActionSpec charge_cap_action(std::span<const std::uint32_t> supported, std::uint32_t current) {
    std::vector<std::string> choices;
    choices.reserve(supported.size());
    // Example: supported {60, 80, 100} gives the choices "60%", "80%" and "100%", in that order.
    for (std::uint32_t percent : supported) choices.push_back(std::to_string(percent) + "%");
    // current is captured so that a missing or unreadable argument falls back to the limit already
    // set.
    auto closure = [current](const ma::ActionArgs& args) {
        return encode(pw::SetChargeLimit{charge_cap_percent(args, current)});
    };
    auto spec = power_action(
        kChargeCapActionId, "Set battery charge cap", "Choose a supported charge percentage",
        ma::ActionParam::choice("percent", "Charge percentage", std::move(choices)), closure,
        "hardware");
    // The contract is attached to a fresh spec, which cannot already hold one.
    return std::move(*spec).privileged();
}

std::uint32_t charge_cap_percent(const ma::ActionArgs& args, std::uint32_t current) {
    std::optional<std::string> text = args.text("percent");
    if (!text) return current;
    std::string_view digits = *text;
    while (digits.ends_with('%')) digits.remove_suffix(1);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return current;
    std::uint32_t percent = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), percent);
    if (error != std::errc() || end != digits.data() + digits.size()) return current;
    return percent;
}

std::optional<ma::ActionBinding<bool>> power_switch_binding(std::string_view action_id) {
    // The resource is rebuilt on every call without the charge cap, so looking up "set-charge-cap"
    // here finds nothing.
    return actions::switch_binding_by_id(with_static_actions(section_shell()), action_id);
}

std::optional<ma::ActionBinding<std::string>> power_choice_binding(std::string_view action_id) {
    return ma::ActionBinding<std::string>::for_spec(with_static_actions(section_shell()), action_id,
                                                    actions::converter(actions::choice_value_args));
}

std::optional<ma::ActionBinding<std::string>> charge_limit_binding(
    std::span<const std::uint32_t> supported, std::uint32_t current) {
    // The resource holds only the charge-cap action built from the given values, independent of
    // the listing's reading.
    ma::Resource resource = section_shell().with_action(charge_cap_action(supported, current));
    return ma::ActionBinding<std::string>::for_spec(resource, kChargeCapActionId,
                                                    actions::converter(actions::charge_cap_args));
}

}  // namespace settings::panes::power
