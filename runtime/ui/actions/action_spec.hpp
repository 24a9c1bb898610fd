#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_args.hpp"
#include "actions/action_error.hpp"
#include "actions/action_param.hpp"
#include "actions/encoded_action.hpp"
#include "actions/operation_kind.hpp"

namespace mirn::actions {

// Turns an invocation's arguments into the operation to run. Shared between copies of a spec.
using ActionHandler = std::function<std::expected<EncodedAction, ActionError>(const ActionArgs&)>;
using SharedHandler = std::shared_ptr<const ActionHandler>;

// Five marks describing what running the action does. Position 1 is the state-change mark:
// 2 changes state, 0 changes nothing.
struct EffectProfile {
    std::array<std::uint8_t, 5> marks{};

    bool changes_state() const { return marks[1] == 2; }
    friend bool operator==(const EffectProfile&, const EffectProfile&) = default;
};

// (0, 2, 0, 1, 3) for Configuration and Effect; (0, 0, 0, 0, 1) for Navigation and any kind
// above it.
EffectProfile effect_profile_for(OperationKind kind);

// What an action promises to its callers: tags, an optional output schema (a JSON object as
// text), its effect profile and two pairs of host marks.
struct ActionContract {
    std::vector<std::string> tags;
    std::optional<std::string> output_schema;
    EffectProfile effect;
    std::array<std::uint8_t, 2> first_marks{};
    std::array<std::uint8_t, 2> second_marks{};

    friend bool operator==(const ActionContract&, const ActionContract&) = default;
};

// One action of a resource.
//
// Argument rule, applied by `check_arguments` and therefore by `build_json` and every control
// invocation: the arguments are a JSON object; members that name no parameter are ignored; a
// null member counts as absent; every required parameter must be present; a present boolean
// parameter must be a JSON boolean, a number parameter a finite JSON number inside its schema
// bounds (inclusive), a choice parameter a JSON string that is one of its choices, or any string
// when it has none.
class ActionSpec {
  public:
    ActionSpec(std::string id, std::string label, std::string description,
               std::vector<ActionParam> params, OperationKind kind,
               std::optional<std::string> operation_name, SharedHandler handler);

    const std::string& id() const { return id_; }
    const std::string& label() const { return label_; }
    const std::string& description() const { return description_; }
    const std::vector<ActionParam>& params() const { return params_; }
    OperationKind kind() const { return kind_; }
    const std::optional<std::string>& operation_name() const { return operation_name_; }
    const SharedHandler& handler() const { return handler_; }
    // JSON schema of the input object, derived from the parameters and the description.
    const std::string& input() const { return input_; }
    const EffectProfile& effect() const { return effect_; }
    const std::optional<ActionContract>& contract() const { return contract_; }
    bool is_destructive() const { return destructive_; }
    bool is_privileged() const { return privileged_; }

    // Fails when a contract is already attached or its output schema is not a JSON object.
    std::expected<ActionSpec, ActionError> with_contract(ActionContract contract) &&;
    ActionSpec destructive() &&;
    ActionSpec privileged() &&;
    // Clears the state-change mark of the effect profile, and of the contract's when attached:
    // for an action that only reads or fetches.
    ActionSpec without_state_change() &&;

    std::expected<void, ActionError> check_arguments(const ActionArgs& args) const;
    // Checks the arguments, runs the handler and, when the ActionSpec names an operation, holds the
    // result to it.
    std::expected<EncodedAction, ActionError> build_json(const ActionArgs& args) const;
    std::expected<EncodedAction, ActionError> build_json(std::string_view args_json) const;

  private:
    std::string id_;
    std::string label_;
    std::string description_;
    std::vector<ActionParam> params_;
    OperationKind kind_;
    std::optional<std::string> operation_name_;
    SharedHandler handler_;
    std::string input_;
    EffectProfile effect_;
    std::optional<ActionContract> contract_;
    bool destructive_ = false;
    bool privileged_ = false;
};

}  // namespace mirn::actions
