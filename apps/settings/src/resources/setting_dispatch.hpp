#pragma once

// "settings.action": the one generic action. It writes a setting key and its value into the
// control document of a pane, whose next sync turns the entry into the change.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "actions/action_context.hpp"
#include "actions/dispatch_receipt.hpp"
#include "actions/registry.hpp"
#include "collab/document.hpp"
#include "payloads/setting_action.hpp"
#include "preferences/setting_store.hpp"

namespace settings {

// A setting action from outside adds a new key of a family (default applications, notification
// rules) only while fewer keys than this wait for the section that applies them: keys that no
// section owns would otherwise pile up for as long as the program runs.
inline constexpr std::size_t kMaxUnappliedSettings = 256;

// The refusal of a key longer than `max_setting_key_bytes`, which is not repeated in it.
std::string setting_key_too_long_text(std::size_t key_bytes);
// The refusal of a new family key while `kMaxUnappliedSettings` keys wait.
std::string too_many_unapplied_settings_text(std::string_view key);

using SettingsRegistry = mirn::actions::ActionRegistry<mirn::collab::Document>;

// Puts the decoder of "settings.action" in the registry, replacing one registered before. A
// setting from outside is first saved through `store` where it is kept (a failed save refuses
// the action and writes nothing), then written into the control document; a save that waits for
// another program's lock is written there by write_saved_settings once it has run.
void register_settings_action_handler(SettingsRegistry& registry, SettingStore store = {});

// Writes into `document` the settings from outside whose saves waited for another program's lock
// and have now run; those whose save failed are dropped, so that no pane applies them later.
// The application calls it at each sync. UI thread.
void write_saved_settings(mirn::collab::Document& document);
// Whether a setting from outside still waits for its save.
bool settings_wait_for_saves();

// Reads an invocation's argument text as a `SettingsAction`.
std::expected<mirn::actions::TypedActionPtr<mirn::collab::Document>, mirn::actions::ActionError>
decode_settings_action(std::string_view args_json, const SettingStore& store = {});

// Writes the setting into the document's root map unless the same value is there already. A key
// that does not exist or a value of the wrong kind is refused and nothing is written.
std::expected<void, mirn::actions::ActionError> classify_setting_key(
    const actions::SettingsAction& action, mirn::collab::Document& document);

// The context of a setting that a pane dispatches itself: the action's humanised variant name as
// its label, with the application's id and name.
mirn::actions::ActionContext settings_action_context(std::string app_id, std::string app_name,
                                                     const actions::SettingsAction& action);

// A context naming one resource and nothing else.
mirn::actions::ActionContext resource_action_context(std::string summary, std::string resource_id,
                                                     std::string resource_kind, std::string title);

// A pane's own dispatch of a setting against its control document. `host_context` is the pane's
// own context, when it has one: it fills the unknown parts of `context`, or stands in for it.
std::expected<mirn::actions::DispatchReceipt, mirn::actions::ActionError> dispatch_with_context(
    mirn::collab::Document& document, std::string_view action_name,
    const actions::SettingsAction& action, std::optional<mirn::actions::ActionContext> context,
    const std::optional<mirn::actions::ActionContext>& host_context);

}  // namespace settings
