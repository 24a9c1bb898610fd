/*
 * Builds the setting actions that section resources offer, and reads current values back from the
 * control document. Every builder goes through encode_set, which wraps one key and value in a
 * SetSetting under the settings command. Every builder also goes through with_setting_contract,
 * which attaches setting_contract. Parameterised specs carry a closure that reads its argument
 * each time it is invoked. A toggle spec instead fixes its payload when it is built.
 */
#include "resources/setting_specs.hpp"

#include <expected>
#include <utility>

#include "actions/action_args.hpp"
#include "actions/action_error.hpp"
#include "actions/operation_kind.hpp"
#include "payloads/operation_commands.hpp"
#include "preferences/control_doc.hpp"
#include "resources/param_choices.hpp"
#include "resources/spec_builders.hpp"

namespace settings::actions {

namespace ma = mirn::actions;

namespace {

using ClosureResult = std::expected<ma::EncodedAction, ma::ActionError>;

ma::EncodedAction encode_set(std::string key, SettingValue value) {
    return encode_setting_action(
        SettingsAction{setting::SetSetting{std::move(key), std::move(value)}});
}

// A freshly built action holds no contract and the setting contract has no output schema, so
// attaching it has nothing to refuse.
ma::ActionSpec with_setting_contract(ma::ActionSpec spec) {
    return std::move(spec).with_contract(setting_contract()).value();
}

ma::ActionSpec setting_param_spec(std::string id, std::string label, std::string description,
                                  std::vector<ma::ActionParam> params, ActionClosure closure) {
    // Every parameterised setting action is a Configuration operation named by the settings
    // command, whatever its key.
    return with_setting_contract(param_action_spec(
        std::move(id), std::move(label), std::move(description), ma::OperationKind::Configuration,
        std::string(command::kSettingsAction), std::move(params), std::move(closure)));
}

// Sends the key with the "choice" argument, or with `absent` when there is none.
ActionClosure choice_closure(std::string key, std::string absent) {
    // The key and the fallback are captured by value, so the closure outlives its builder's
    // arguments. Each call copies them into a new payload.
    return [key = std::move(key),
            absent = std::move(absent)](const ma::ActionArgs& args) -> ClosureResult {
        return encode_set(key,
                          setting_value::Text{args.text(kSettingChoiceParam).value_or(absent)});
    };
}

}  // namespace

// An operation contract without an output, carrying the setting marks.
ma::ActionContract setting_contract() {
    // Starts from the generic operation contract and keeps its tags, Effect profile and second
    // marks {1, 3}. It drops the string output schema and replaces the first marks {0, 2} with {1,
    // 0}.
    ma::ActionContract contract = operation_contract({"configuration", "system-setting"});
    contract.output_schema.reset();
    contract.first_marks = {1, 0};
    return contract;
}

ma::EncodedAction encode_setting_action(const SettingsAction& action) {
    auto encoded = encode_fixed_operation(action, command::kSettingsAction);
    // The operation name is kept even when encoding fails, so the result still names the settings
    // command.
    if (!encoded) return ma::EncodedAction{std::string(command::kSettingsAction), std::string()};
    return std::move(*encoded);
}

ma::ActionSpec setting_switch_spec(std::string id, std::string label, std::string key) {
    std::vector<ma::ActionParam> params{ma::ActionParam::boolean(
        std::string(kSettingSwitchParam), std::string(kSettingSwitchParamLabel))};
    // The boolean is read at each invocation; a call without "value" sends false and so switches
    // the setting off.
    auto closure = [key = std::move(key)](const ma::ActionArgs& args) -> ClosureResult {
        return encode_set(key,
                          setting_value::Bool{args.boolean(kSettingSwitchParam).value_or(false)});
    };
    return setting_param_spec(std::move(id), std::move(label),
                              std::string(kSettingSwitchDescription), std::move(params),
                              std::move(closure));
}

ma::ActionSpec setting_toggle_spec(std::string id, std::string key, bool current,
                                   std::string_view name) {
    // Label and payload are fixed at build time. With current false and name "Sticky keys", the
    // label is "Turn on Sticky keys" and the payload sends true, even if the setting changes
    // before the action runs.
    std::string label = (current ? "Turn off " : "Turn on ") + std::string(name);
    return with_setting_contract(
        fixed_action_spec(std::move(id), std::move(label), ma::OperationKind::Configuration,
                          encode_set(std::move(key), setting_value::Bool{!current})));
}

ma::ActionSpec setting_choice_spec(std::string id, std::string label, std::string key,
                                   std::string description, std::vector<std::string> choices,
                                   std::string current) {
    std::vector<ma::ActionParam> params{
        set_param_choices(ma::ActionParam::choice(std::string(kSettingChoiceParam),
                                                  std::string(kSettingChoiceParamLabel)),
                          std::move(choices))};
    // Passes `current` as the fallback, so invoking without a choice writes back the value already
    // held.
    return setting_choice_spec_with_params(std::move(id), std::move(label), std::move(description),
                                           std::move(params), std::move(current), std::move(key));
}

ma::ActionSpec setting_choice_spec_with_params(std::string id, std::string label,
                                               std::string description,
                                               std::vector<ma::ActionParam> params,
                                               std::string current, std::string key) {
    return setting_param_spec(std::move(id), std::move(label), std::move(description),
                              std::move(params),
                              choice_closure(std::move(key), std::move(current)));
}

ma::ActionSpec setting_text_spec(std::string id, std::string label, std::string description,
                                 std::vector<ma::ActionParam> params, std::string key) {
    // An absent argument sends an empty text, unlike setting_choice_spec, which falls back to the
    // current value.
    return setting_param_spec(std::move(id), std::move(label), std::move(description),
                              std::move(params), choice_closure(std::move(key), std::string()));
}

bool current_setting_bool(const mirn::collab::Document& document, std::string_view key,
                          bool fallback) {
    // doc_bool reports more than two states. Anything other than kDocTrue or kDocFalse, such as an
    // absent key or a value of another kind, yields the fallback.
    switch (doc_bool(document, mirn::collab::ObjId::root(), key)) {
        case kDocTrue:
            return true;
        case kDocFalse:
            return false;
        default:
            return fallback;
    }
}

std::string current_setting_text(const mirn::collab::Document& document, std::string_view key,
                                 std::string_view fallback) {
    return doc_text(document, mirn::collab::ObjId::root(), key).value_or(std::string(fallback));
}

}  // namespace settings::actions
