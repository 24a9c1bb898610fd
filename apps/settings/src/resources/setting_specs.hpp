#pragma once

// The setting actions that section resources offer: each ends in a "settings.action" payload
// that writes one setting key into a pane's control document. Also the readers of a setting's
// current value from that document.

#include <string>
#include <string_view>
#include <vector>

#include "actions/action_param.hpp"
#include "actions/action_spec.hpp"
#include "actions/encoded_action.hpp"
#include "collab/document.hpp"
#include "payloads/setting_action.hpp"

namespace settings::actions {

inline constexpr std::string_view kSettingSwitchDescription = "On or off";
inline constexpr std::string_view kSettingSwitchParam = "value";
inline constexpr std::string_view kSettingSwitchParamLabel = "Whether this setting is on";
inline constexpr std::string_view kSettingChoiceParam = "choice";
inline constexpr std::string_view kSettingChoiceParamLabel = "New setting value";

// Attached to every setting action: tags "configuration" and "system-setting", no output schema.
mirn::actions::ActionContract setting_contract();

// The "settings.action" payload of `action`; an action that cannot be written as JSON gives that
// name with an empty payload.
mirn::actions::EncodedAction encode_setting_action(const SettingsAction& action);

// One required boolean "value"; sends the key with it, an absent value counting as false.
mirn::actions::ActionSpec setting_switch_spec(std::string id, std::string label, std::string key);

// No parameters: "Turn on <name>" while off, "Turn off <name>" while on, and sends the opposite of
// `current`.
mirn::actions::ActionSpec setting_toggle_spec(std::string id, std::string key, bool current,
                                              std::string_view name);

// One required choice "choice" offering `choices` in order; sends the key with the choice, or with
// `current` when the argument is absent.
mirn::actions::ActionSpec setting_choice_spec(std::string id, std::string label, std::string key,
                                              std::string description,
                                              std::vector<std::string> choices,
                                              std::string current);

// As setting_choice_spec, with the parameter list built by the caller.
mirn::actions::ActionSpec setting_choice_spec_with_params(
    std::string id, std::string label, std::string description,
    std::vector<mirn::actions::ActionParam> params, std::string current, std::string key);

// The caller's text parameter "choice"; sends the key with it, or with an empty text when the
// argument is absent.
mirn::actions::ActionSpec setting_text_spec(std::string id, std::string label,
                                            std::string description,
                                            std::vector<mirn::actions::ActionParam> params,
                                            std::string key);

// The boolean under `key` at the document's root map; `fallback` when absent or not a boolean.
bool current_setting_bool(const mirn::collab::Document& document, std::string_view key,
                          bool fallback);

// The text under `key` at the document's root map (a string or a text object); `fallback` when
// absent.
std::string current_setting_text(const mirn::collab::Document& document, std::string_view key,
                                 std::string_view fallback);

}  // namespace settings::actions
