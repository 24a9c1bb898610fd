/*
 * Publishes three actions on the Time & Date resource: automatic time, the 24-hour clock and the
 * time zone. Each encodes a TimeDateOperation under that type's fixed command. The switches share
 * one spec builder driven by the kSwitches table, and the zone has its own builder. The binding
 * helpers build the resource afresh on each call and look the action up by id.
 */
#include "panes/time_date/time_date_catalogue.hpp"

#include <array>
#include <string>
#include <utility>

#include "collab/document.hpp"
#include "payloads/command_of.hpp"
#include "payloads/device_operations.hpp"
#include "preferences/preferences.hpp"
#include "resources/spec_builders.hpp"

namespace settings::panes::time_date {
namespace {

namespace ma = mirn::actions;
using actions::TimeDateOperation;

// Parameter label shared by both switch actions.
constexpr std::string_view kSwitchParamLabel = "Whether this local time control is enabled";
constexpr std::string_view kZoneParamLabel = "Time zone";
constexpr std::string_view kZoneDescription = "IANA time-zone identifier";

std::vector<std::string> time_date_tags() { return {"device-local", "time-date"}; }

std::expected<ma::EncodedAction, ma::ActionError> encode(const TimeDateOperation& operation) {
    return actions::encode_fixed_operation(operation, actions::command_of<TimeDateOperation>());
}

// One switch action: its id, its label and a function that turns the switch value into the
// operation.
struct SwitchRow {
    std::string_view id;
    std::string_view label;
    TimeDateOperation (*make)(bool);
};

// The lambdas capture nothing, so they convert to plain function pointers, which lets the table be
// constexpr.
constexpr std::array<SwitchRow, 2> kSwitches = {{
    {kAutomaticTimeAction, "Set automatic time",
     [](bool on) { return TimeDateOperation(actions::time_date::SetAutomaticTime{on}); }},
    {kHourCycleAction, "Set 24-hour time",
     [](bool on) { return TimeDateOperation(actions::time_date::SetHourCycle{on}); }},
}};

std::expected<ma::ActionSpec, ma::ActionError> switch_spec(const SwitchRow& row) {
    auto closure = [make = row.make](const ma::ActionArgs& args) {
        // A call without "value" encodes false, turning the setting off.
        return encode(make(args.boolean("value").value_or(false)));
    };
    return actions::effect_param_spec(
        row.id, row.label, actions::kSwitchDescription, actions::command_of<TimeDateOperation>(),
        ma::ActionParam::boolean("value", std::string(kSwitchParamLabel)), closure,
        time_date_tags());
}

std::expected<ma::ActionSpec, ma::ActionError> timezone_spec() {
    auto closure = [](const ma::ActionArgs& args) {
        // A call without "choice" sends kDefaultZoneChoice.
        std::string zone = args.text("choice").value_or(std::string(kDefaultZoneChoice));
        return encode(actions::time_date::SetTimezone{std::move(zone)});
    };
    return actions::effect_param_spec(
        kTimezoneAction, "Set time zone", kZoneDescription,
        actions::command_of<TimeDateOperation>(),
        ma::ActionParam::choice("choice", std::string(kZoneParamLabel)), closure, time_date_tags());
}

}  // namespace

void time_date_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    for (const SwitchRow& row : kSwitches) {
        // Each with_action consumes the resource and returns it with the action added: the
        // switches in table order, then the zone.
        resource = std::move(resource).with_action(switch_spec(row));
    }
    resource = std::move(resource).with_action(timezone_spec());
}

ma::Resource time_date_resource() {
    // Built from an empty document, the loaded preferences and empty third inputs.
    const mirn::collab::Document empty;
    const Preferences prefs = load_preferences();
    return actions::section_resource(Section::TimeDate, {empty, prefs, {}}, time_date_catalogue);
}

std::optional<ma::ActionBinding<bool>> time_date_switch_binding(std::string_view action_id) {
    return ma::ActionBinding<bool>::for_spec(
        time_date_resource(), action_id,
        actions::converter<bool>([](const bool& on) { return actions::bool_value_args(on); }));
}

std::optional<ma::ActionBinding<std::string>> time_date_choice_binding(std::string_view action_id) {
    return ma::ActionBinding<std::string>::for_spec(
        time_date_resource(), action_id,
        actions::converter<std::string>(actions::choice_value_args));
}

}  // namespace settings::panes::time_date
