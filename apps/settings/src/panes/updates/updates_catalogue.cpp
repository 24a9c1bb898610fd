/*
 * Builds the Updates section's automation actions and the bindings the pane uses to find them
 * again. add_updates_actions appends actions to a resource in a fixed order: a switch, five
 * table-driven fixed operations, a navigation, a pick and a second switch. Every action encodes an
 * UpdateOperation into a payload under one command. Each fixed row gets a contract and a mark
 * chosen from its operation, and a row whose spec or contract cannot be built is left out rather
 * than failing the whole resource. The binding helpers rebuild the whole resource on every call
 * and look the action up in it by id.
 */
#include "panes/updates/updates_catalogue.hpp"

#include <array>
#include <utility>
#include <variant>
#include <vector>

#include "panes/updates/update_backend.hpp"
#include "payloads/operation_commands.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/spec_builders.hpp"

namespace settings::panes::updates {
namespace {

namespace ma = mirn::actions;
namespace up = actions::update;
using actions::UpdateOperation;

// The command is shared by every action here, so only the operation encoded into the payload tells
// the actions apart.
constexpr std::string_view kCommand = actions::command::kUpdateOperation;

// One argument-free operation, given by its automation id, its label and the payload it always
// sends.
struct FixedRow {
    std::string_view id;
    std::string_view label;
    UpdateOperation operation;
};

// The row order here is the order of these actions in the resource, right after the automatic
// switch.
const std::array<FixedRow, 5> kFixed = {{
    {kCheckAction, "Check for updates", up::Check{}},
    {kRestartAction, "Restart into staged update", up::Restart{}},
    {kRollbackAction, "Roll back to previous image", up::Rollback{}},
    {kRefreshFirmwareAction, "Refresh firmware updates", up::RefreshFirmware{}},
    {kInstallFirmwareAction, "Install firmware updates", up::InstallFirmware{}},
}};

// Only actions that act on the device take these tags; the rollback review is a navigation and
// gets none.
std::vector<std::string> contract_tags() { return {"device-local", "system-update"}; }

// Keeps the closures below down to building the operation; the command is fixed.
auto encode(const UpdateOperation& operation) {
    return actions::encode_fixed_operation(operation, kCommand);
}

// make turns the switch's boolean into an operation; a plain function pointer is enough because
// the lambdas passed in capture nothing.
std::expected<ma::ActionSpec, ma::ActionError> switch_action(std::string_view id,
                                                             std::string_view label,
                                                             UpdateOperation (*make)(bool)) {
    auto closure = [make](const ma::ActionArgs& args) {
        // An absent "value" counts as false, so empty arguments send, for example,
        // SetAutomatic{false}.
        return encode(make(args.boolean("value").value_or(false)));
    };
    return actions::effect_param_spec(id, label, actions::kSwitchDescription, kCommand,
                                      actions::switch_param(), closure, contract_tags());
}

std::expected<ma::ActionSpec, ma::ActionError> schedule_pick() {
    auto closure = [](const ma::ActionArgs& args) {
        // The choice text is passed into SetSchedule as given; an absent "choice" sends an empty
        // schedule.
        return encode(up::SetSchedule{args.text("choice").value_or("")});
    };
    // These three are the choices the pick offers, in this order.
    std::vector<std::string> choices{std::string(kScheduleSystem), std::string(kScheduleDaily),
                                     std::string(kScheduleWeekly)};
    return actions::effect_param_spec(
        kScheduleAction, "Set update schedule", actions::kPickDescription, kCommand,
        actions::pick_param(std::move(choices)), closure, contract_tags());
}

// A fixed action with its contract and the mark its payload calls for.
std::optional<ma::ActionSpec> fixed_action(const FixedRow& row) {
    auto spec = actions::operation_action_spec(std::string(row.id), std::string(row.label),
                                               ma::OperationKind::Effect, kCommand, row.operation);
    // A spec or contract that cannot be built drops just this row.
    if (!spec) return std::nullopt;
    auto contracted = std::move(*spec).with_contract(actions::operation_contract(contract_tags()));
    if (!contracted) return std::nullopt;
    // Restart, Rollback and InstallFirmware are marked destructive; Check and RefreshFirmware are
    // marked as changing no state.
    const UpdateOperation& op = row.operation;
    if (std::holds_alternative<up::Restart>(op) || std::holds_alternative<up::Rollback>(op) ||
        std::holds_alternative<up::InstallFirmware>(op)) {
        return std::move(*contracted).destructive();
    }
    if (std::holds_alternative<up::Check>(op) || std::holds_alternative<up::RefreshFirmware>(op)) {
        return std::move(*contracted).without_state_change();
    }
    return std::move(*contracted);
}

}  // namespace

void add_updates_actions(ma::Resource& resource) {
    // Each with_action consumes the resource and returns the extended one; the caller's object is
    // only written back at the end.
    ma::Resource built = std::move(resource).with_action(
        switch_action(kAutomaticAction, "Set automatic updates",
                      [](bool on) -> UpdateOperation { return up::SetAutomatic{on}; }));
    // A row that returns nullopt is skipped without error, so the resource can hold fewer than
    // five fixed actions.
    for (const FixedRow& row : kFixed) {
        if (auto spec = fixed_action(row)) built = std::move(built).with_action(std::move(*spec));
    }
    // A navigation: it opens the review and changes nothing, so it carries no contract.
    if (auto review = actions::operation_action_spec(
            std::string(kReviewRollbackAction), "Review rollback", ma::OperationKind::Navigation,
            kCommand, UpdateOperation(up::ReviewRollback{}))) {
        built = std::move(built).with_action(std::move(*review));
    }
    // The schedule pick and then the metered switch close the order given in the header.
    built = std::move(built)
                .with_action(schedule_pick())
                .with_action(
                    switch_action(kMeteredAction, "Set metered-network update policy",
                                  [](bool on) -> UpdateOperation { return up::SetMetered{on}; }));
    resource = std::move(built);
}

// The inputs are ignored because the actions are the same on every machine.
void updates_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    add_updates_actions(resource);
}

ma::Resource updates_resource() {
    // The "open" action comes from the section resource, so it stays ahead of every update action.
    ma::Resource resource = actions::section_open_resource(Section::Updates);
    add_updates_actions(resource);
    return resource;
}

std::optional<ma::ActionBinding<bool>> updates_switch_binding(std::string_view action_id) {
    // The resource is built anew for each lookup; an id it does not hold gives nullopt.
    return actions::switch_binding_by_id(updates_resource(), action_id);
}

std::optional<ma::ActionBinding<std::string>> update_schedule_binding() {
    // The converter turns the bound string into the pick's arguments.
    return ma::ActionBinding<std::string>::for_spec(updates_resource(), kScheduleAction,
                                                    actions::converter(actions::choice_value_args));
}

std::optional<ma::ActionBinding<ma::Unit>> updates_action_binding(std::string_view action_id) {
    // Gives nullopt when the resource has no action with this id.
    return ma::ActionBinding<ma::Unit>::unit_for(updates_resource(), action_id);
}

}  // namespace settings::panes::updates
