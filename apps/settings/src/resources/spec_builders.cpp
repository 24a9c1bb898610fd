/*
 * Generic builders shared by section resources: action specs with a fixed payload or a parameter
 * closure, the operation contract they carry, standard parameters, and argument sets for invoking
 * specs. Each spec holds its handler through a shared pointer to a const ActionHandler, so copies
 * of a spec share one handler.
 */
#include "resources/spec_builders.hpp"

#include <cmath>
#include <memory>
#include <utility>

#include "json/writer.hpp"
#include "payloads/operation_commands.hpp"

namespace settings::actions {

namespace ma = mirn::actions;

ma::EncodedAction encode_open_pane(std::string_view section_id) {
    // The payload is the section id written as a quoted JSON string with any needed escapes, e.g.
    // network becomes "network" including the quotes.
    std::string payload;
    mirn::json::append_quoted(payload, section_id);
    return ma::EncodedAction{std::string(command::kOpenPane), std::move(payload)};
}

ma::ActionSpec fixed_action_spec(std::string id, std::string label, ma::OperationKind kind,
                                 ma::EncodedAction encoded) {
    // The operation name is copied before `encoded` is moved into the handler; read after the
    // move, it would be unspecified. The handler ignores its arguments and returns the same
    // payload on every call, and the spec has an empty description and no parameters.
    std::string operation = encoded.operation;
    auto handler = std::make_shared<const ma::ActionHandler>(
        [encoded = std::move(encoded)](const ma::ActionArgs&)
            -> std::expected<ma::EncodedAction, ma::ActionError> { return encoded; });
    return ma::ActionSpec(std::move(id), std::move(label), std::string(), {}, kind,
                          std::move(operation), std::move(handler));
}

ma::ActionContract operation_contract(std::vector<std::string> tags) {
    ma::ActionContract contract;
    contract.tags = std::move(tags);
    // Every operation contract declares a string output and the Effect profile, whatever kind the
    // spec itself has; setting_contract overrides part of this.
    contract.output_schema = R"({"type":"string"})";
    contract.effect = ma::effect_profile_for(ma::OperationKind::Effect);
    contract.first_marks = {0, 2};
    contract.second_marks = {1, 3};
    return contract;
}

ma::ActionSpec param_action_spec(std::string id, std::string label, std::string description,
                                 ma::OperationKind kind, std::optional<std::string> operation_name,
                                 std::vector<ma::ActionParam> params, ActionClosure closure) {
    auto handler = std::make_shared<const ma::ActionHandler>(std::move(closure));
    return ma::ActionSpec(std::move(id), std::move(label), std::move(description),
                          std::move(params), kind, std::move(operation_name), std::move(handler));
}

ma::ActionParam switch_param() { return ma::ActionParam::boolean("value", "Enabled"); }

ma::ActionParam level_param() {
    return ma::ActionParam::number("value", "Value").with_schema({0.0, 1.0});
}

ma::ActionParam pick_param(std::vector<std::string> choices) {
    return ma::ActionParam::choice("choice", "Choice", std::move(choices));
}

std::expected<ma::ActionSpec, ma::ActionError> effect_param_spec(
    std::string_view id, std::string_view label, std::string_view description,
    std::string_view operation, ma::ActionParam param, ActionClosure closure,
    std::vector<std::string> tags) {
    // with_contract may refuse, and its error is returned to the caller rather than unwrapped.
    return param_action_spec(std::string(id), std::string(label), std::string(description),
                             ma::OperationKind::Effect, std::string(operation), {std::move(param)},
                             std::move(closure))
        .with_contract(operation_contract(std::move(tags)));
}

ma::ActionArgs bool_value_args(bool value) { return ma::ActionArgs().with("value", value); }

ma::ActionArgs choice_value_args(const std::string& choice) {
    return ma::ActionArgs().with("choice", choice);
}

ma::ActionArgs number_value_args(double value) {
    // NaN or an infinity is sent as null, since JSON has no number for them; a finite value is
    // sent unchanged.
    if (!std::isfinite(value)) return ma::ActionArgs().with("value", nullptr);
    return ma::ActionArgs().with("value", value);
}

ma::ActionArgs charge_cap_args(const std::string& percent) {
    return ma::ActionArgs().with("percent", percent);
}

ma::ActionArgs param_name_args(const ma::ActionSpec& spec, const std::string& text) {
    auto has = [&](std::string_view name) {
        for (const ma::ActionParam& param : spec.params()) {
            if (param.name == name) return true;
        }
        return false;
    };
    // Picks the first name among choice, label and value that the spec has as a parameter, in that
    // order. A spec with neither choice nor label gets value, even when it has no such parameter.
    const char* name = has("choice") ? "choice" : has("label") ? "label" : "value";
    return ma::ActionArgs().with(name, text);
}

}  // namespace settings::actions
