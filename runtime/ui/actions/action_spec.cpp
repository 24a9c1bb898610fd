/*
 * Checks an invocation's arguments against an action's parameters and turns them into an encoded
 * operation through the action's handler. The text overload of build_json parses with
 * ActionArgs::from_json, puts the action id on a parse error, and hands the result to the
 * ActionArgs overload. That overload requires a handler, runs check_arguments, calls the handler
 * and, when an operation name is set, passes the result through enforce_operation_type.
 * check_arguments walks the parameters in order and calls check_boolean, check_number or
 * check_choice according to each parameter's kind. The constructor derives the input schema and
 * the effect profile once; the rvalue-qualified builders then adjust flags, the contract and the
 * effect marks.
 */
#include "actions/action_spec.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "actions/derive_input.hpp"

namespace mirn::actions {
namespace {

std::expected<void, ActionError> check_boolean(const ActionSpec& spec, const ActionParam& param,
                                               const ArgValue& value) {
    if (std::holds_alternative<bool>(value)) return {};
    return std::unexpected(ActionError::invalid_arguments(
        spec.id(), fmt::format("argument \"{}\" must be a boolean", param.name)));
}

std::expected<void, ActionError> check_number(const ActionSpec& spec, const ActionParam& param,
                                              const ArgValue& value) {
    const double* number = std::get_if<double>(&value);
    // NaN and infinities fail here, before any bound is checked. A string such as "5" also fails,
    // since it is not converted.
    if (number == nullptr || !std::isfinite(*number)) {
        return std::unexpected(ActionError::invalid_arguments(
            spec.id(), fmt::format("argument \"{}\" must be a finite number", param.name)));
    }
    // Each bound is checked only when present, and both are inclusive: with minimum 10 and maximum
    // 80, 10 and 80 pass, while 9.5 and 81 fail.
    if (param.schema && param.schema->minimum && *number < *param.schema->minimum) {
        return std::unexpected(ActionError::invalid_arguments(
            spec.id(), fmt::format("argument \"{}\" must be at least {}", param.name,
                                   *param.schema->minimum)));
    }
    if (param.schema && param.schema->maximum && *number > *param.schema->maximum) {
        return std::unexpected(ActionError::invalid_arguments(
            spec.id(),
            fmt::format("argument \"{}\" must be at most {}", param.name, *param.schema->maximum)));
    }
    return {};
}

std::expected<void, ActionError> check_choice(const ActionSpec& spec, const ActionParam& param,
                                              const ArgValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        return std::unexpected(ActionError::invalid_arguments(
            spec.id(), fmt::format("argument \"{}\" must be a text", param.name)));
    }
    // An empty choices list accepts any string. The comparison is exact, so "Eco" does not match
    // the choice "eco".
    if (!param.choices.empty() && std::ranges::find(param.choices, *text) == param.choices.end()) {
        return std::unexpected(ActionError::invalid_arguments(
            spec.id(), fmt::format("argument \"{}\" must be one of: {}", param.name,
                                   fmt::join(param.choices, ", "))));
    }
    return {};
}

}  // namespace

// Configuration and Effect share one profile; every other kind gets the second.
EffectProfile effect_profile_for(OperationKind kind) {
    switch (kind) {
        case OperationKind::Configuration:
        case OperationKind::Effect:
            return {{0, 2, 0, 1, 3}};
        default:
            return {{0, 0, 0, 0, 1}};
    }
}

// input_ and effect_ are declared after params_ and description_, so when they are initialised
// those members already hold the moved-in values. If the declarations were reordered, derive_input
// would read moved-from strings.
ActionSpec::ActionSpec(std::string id, std::string label, std::string description,
                       std::vector<ActionParam> params, OperationKind kind,
                       std::optional<std::string> operation_name, SharedHandler handler)
    : id_(std::move(id)),
      label_(std::move(label)),
      description_(std::move(description)),
      params_(std::move(params)),
      kind_(kind),
      operation_name_(std::move(operation_name)),
      handler_(std::move(handler)),
      input_(derive_input(params_, description_)),
      effect_(effect_profile_for(kind)) {}

std::expected<ActionSpec, ActionError> ActionSpec::with_contract(ActionContract contract) && {
    // A second contract is refused rather than replacing the first.
    if (contract_) {
        return std::unexpected(
            ActionError::internal(fmt::format("action {} already has a contract", id_)));
    }
    if (contract.output_schema) {
        // Exceptions are turned off, so malformed text yields a discarded value instead of
        // throwing. The parsed value is only a check; the contract keeps the original text.
        auto schema = nlohmann::json::parse(*contract.output_schema, nullptr, false);
        if (schema.is_discarded() || !schema.is_object()) {
            return std::unexpected(ActionError::internal(
                fmt::format("output schema of action {} is not a JSON object", id_)));
        }
    }
    contract_ = std::move(contract);
    return std::move(*this);
}

ActionSpec ActionSpec::destructive() && {
    destructive_ = true;
    return std::move(*this);
}

ActionSpec ActionSpec::without_state_change() && {
    // Only the state-change mark is cleared, so changes_state() becomes false. A Configuration
    // profile (0,2,0,1,3) becomes (0,0,0,1,3).
    effect_.marks[1] = 0;
    // A contract attached before this call has its profile cleared too, but one attached
    // afterwards keeps whatever effect it brings.
    if (contract_) contract_->effect.marks[1] = 0;
    return std::move(*this);
}

ActionSpec ActionSpec::privileged() && {
    privileged_ = true;
    return std::move(*this);
}

std::expected<void, ActionError> ActionSpec::check_arguments(const ActionArgs& args) const {
    for (const ActionParam& param : params_) {
        const ArgValue* value = args.find(param.name);
        // A null member is treated as absent, so an optional parameter may be sent as null but a
        // required one may not. Members that name no parameter are never looked at.
        if (value == nullptr || std::holds_alternative<std::nullptr_t>(*value)) {
            if (!param.required) continue;
            return std::unexpected(ActionError::invalid_arguments(
                id_, fmt::format("missing required argument \"{}\"", param.name)));
        }
        std::expected<void, ActionError> checked;
        switch (param.kind) {
            case ParamKind::Boolean:
                checked = check_boolean(*this, param, *value);
                break;
            case ParamKind::Number:
                checked = check_number(*this, param, *value);
                break;
            case ParamKind::Choice:
                checked = check_choice(*this, param, *value);
                break;
        }
        // The first failing parameter ends the walk, so only one error is reported even when
        // several arguments are wrong.
        if (!checked) return checked;
    }
    return {};
}

std::expected<EncodedAction, ActionError> ActionSpec::build_json(const ActionArgs& args) const {
    // The resource is left empty here; ActionBinding::to_invocation replaces this error with one
    // that names its resource.
    if (!handler_ || !*handler_) return std::unexpected(ActionError::not_exported({}, id_));
    if (auto checked = check_arguments(args); !checked) {
        return std::unexpected(std::move(checked).error());
    }
    auto encoded = (*handler_)(args);
    // A handler error is returned as the handler gave it, and so is any result when no operation
    // name is set.
    if (!encoded || !operation_name_) return encoded;
    return enforce_operation_type(std::move(encoded).value(), *operation_name_);
}

std::expected<EncodedAction, ActionError> ActionSpec::build_json(std::string_view args_json) const {
    auto args = ActionArgs::from_json(args_json);
    if (!args) {
        ActionError error = std::move(args).error();
        // The parse error is produced before any action is known, so the id is set here;
        // ActionError::text then adds its prefix.
        error.action = id_;
        return std::unexpected(std::move(error));
    }
    return build_json(*args);
}

}  // namespace mirn::actions
