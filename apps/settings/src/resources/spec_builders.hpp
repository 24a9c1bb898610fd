#pragma once

// How the application builds the actions it offers to automation: fixed-payload actions, the
// operation contract, and the "open" action's payload.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_args.hpp"
#include "actions/action_binding.hpp"
#include "actions/action_error.hpp"
#include "actions/action_param.hpp"
#include "actions/action_spec.hpp"
#include "actions/encoded_action.hpp"
#include "actions/operation_kind.hpp"
#include "payloads/payload.hpp"

namespace settings::actions {

// The value as JSON under its command name; a value that cannot be written is a failure.
template <Payload T>
std::expected<mirn::actions::EncodedAction, mirn::actions::ActionError> encode_fixed_operation(
    const T& value, std::string_view operation) {
    auto json = operation_json_finite(value);
    if (!json) return std::unexpected(mirn::actions::ActionError::internal(json.error()));
    return mirn::actions::EncodedAction{std::string(operation), std::move(*json)};
}

// The "settings.open-pane" payload for a section id.
mirn::actions::EncodedAction encode_open_pane(std::string_view section_id);

// An action without parameters whose handler answers `encoded` whatever the arguments.
mirn::actions::ActionSpec fixed_action_spec(std::string id, std::string label,
                                            mirn::actions::OperationKind kind,
                                            mirn::actions::EncodedAction encoded);

// A fixed-payload action for one operation value, or the failure to encode it (the caller then
// leaves the action out).
template <Payload T>
std::expected<mirn::actions::ActionSpec, mirn::actions::ActionError> operation_action_spec(
    std::string id, std::string label, mirn::actions::OperationKind kind,
    std::string_view operation, const T& value) {
    auto encoded = encode_fixed_operation(value, operation);
    if (!encoded) return std::unexpected(std::move(encoded).error());
    return fixed_action_spec(std::move(id), std::move(label), kind, std::move(*encoded));
}

// The contract of an operation command: the tags in order, a text output, the state-changing
// effect profile.
mirn::actions::ActionContract operation_contract(std::vector<std::string> tags);

// The payloads whose actions take their contract tags from the caller. Keyboard sources,
// accounts and agent providers make their own contracts (actions/operation_specs.hpp).
template <class T>
concept CallerTaggedPayload = Payload<T> &&
    !detail::one_of<T, KeyboardSourceOperation, AccountOperation, AgentProviderOperation>;

// An Effect action of one operation value carrying the operation contract with `tags`.
template <CallerTaggedPayload T>
std::expected<mirn::actions::ActionSpec, mirn::actions::ActionError> operation_spec(
    std::string id, std::string label, std::string_view operation, const T& value,
    std::vector<std::string> tags) {
    auto spec = operation_action_spec(std::move(id), std::move(label),
                                      mirn::actions::OperationKind::Effect, operation, value);
    if (!spec) return spec;
    return std::move(*spec).with_contract(operation_contract(std::move(tags)));
}

// A parameterised action: `closure` turns the invocation's arguments into the operation. With
// an operation name, every result must name that operation.
using ActionClosure =
    std::function<std::expected<mirn::actions::EncodedAction, mirn::actions::ActionError>(
        const mirn::actions::ActionArgs&)>;
mirn::actions::ActionSpec param_action_spec(std::string id, std::string label,
                                            std::string description,
                                            mirn::actions::OperationKind kind,
                                            std::optional<std::string> operation_name,
                                            std::vector<mirn::actions::ActionParam> params,
                                            ActionClosure closure);

// The descriptions the section catalogues give the parameters of their switch, level and pick
// actions.
inline constexpr std::string_view kSwitchDescription = "On or off on this device";
inline constexpr std::string_view kLevelDescription = "A value from 0 to 1";
inline constexpr std::string_view kPickDescription = "Choose a value available on this device";

// The parameters of those actions: "value" (a boolean labelled "Enabled"), "value" (a number
// from 0 to 1 labelled "Value") and "choice" (one of `choices`, labelled "Choice").
mirn::actions::ActionParam switch_param();
mirn::actions::ActionParam level_param();
mirn::actions::ActionParam pick_param(std::vector<std::string> choices);

// An Effect action of `operation` with the one parameter `param`, carrying the operation contract
// with `tags`.
std::expected<mirn::actions::ActionSpec, mirn::actions::ActionError> effect_param_spec(
    std::string_view id, std::string_view label, std::string_view description,
    std::string_view operation, mirn::actions::ActionParam param, ActionClosure closure,
    std::vector<std::string> tags);

// How a control's value becomes an invocation's arguments.
mirn::actions::ActionArgs bool_value_args(bool value);                   // {"value": b}
mirn::actions::ActionArgs choice_value_args(const std::string& choice);  // {"choice": s}
// {"value": n}; a number that is not finite gives {"value": null}.
mirn::actions::ActionArgs number_value_args(double value);
// {"percent": s}, the text as a string.
mirn::actions::ActionArgs charge_cap_args(const std::string& percent);
// {P: s}: P is "choice" when `spec` has a parameter of that name, else "label" when it has one,
// else "value".
mirn::actions::ActionArgs param_name_args(const mirn::actions::ActionSpec& spec,
                                          const std::string& text);

// Shared converters for bindings.
template <class T>
typename mirn::actions::ActionBinding<T>::Converter converter(
    mirn::actions::ActionArgs (*convert)(const T&)) {
    return std::make_shared<const std::function<mirn::actions::ActionArgs(const T&)>>(convert);
}

}  // namespace settings::actions
