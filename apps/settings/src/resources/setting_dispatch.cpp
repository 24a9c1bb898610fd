#include "resources/setting_dispatch.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "actions/executor.hpp"
#include "log/log.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/payload.hpp"
#include "preferences/setting_entries.hpp"
#include "resources/setting_keys.hpp"

namespace settings {

namespace {

using mirn::actions::ActionError;
using mirn::collab::Document;

std::optional<mirn::collab::ScalarValue> written_form(const actions::setting::SetSetting& set);
std::expected<void, ActionError> mark_from_outside(Document& document, std::string_view key);

// A setting from outside whose save waits for another program's lock.
struct WaitingSetting {
    actions::setting::SetSetting set;
    mirn::actions::LaterAnswer saved;
};

// The registry decodes and applies on the UI thread, and the application writes the saved ones
// at its sync there; the two are made apart, so the list is the module's own.
std::vector<WaitingSetting>& waiting_for_saves() {
    static std::vector<WaitingSetting> waiting;
    return waiting;
}

// Where a setting action comes from decides who applies it: a pane's own dispatch is that
// pane's change already; one from outside waits, marked unapplied, for the pane owning its key.
enum class SettingSource : bool { Pane, Outside };

class SettingsTypedAction final : public mirn::actions::TypedAction<Document> {
  public:
    SettingsTypedAction(actions::SettingsAction action, SettingSource source,
                        SettingStore store = {})
        : action_(std::move(action)), source_(source), store_(std::move(store)) {}

    std::string debug_text() const override { return actions::debug_text(action_); }
    std::expected<void, ActionError> apply(Document& document) const override {
        const auto& set = std::get<actions::setting::SetSetting>(action_);
        if (source_ == SettingSource::Outside && !room_for(set.key, document)) {
            return std::unexpected(
                ActionError::rejected(too_many_unapplied_settings_text(set.key)));
        }
        // What was saved before this goes into the document first, so that it cannot cover
        // this newer value later.
        if (source_ == SettingSource::Outside) write_saved_settings(document);
        // Saved before it is shown: an answer of completed means the value is stored, also
        // when the section that owns it is not open and the program ends before it is.
        if (source_ == SettingSource::Outside && store_ && written_form(set)) {
            if (SettingSaveAnswer saved = store_(set.key, set.value)) {
                if (!*saved) return std::unexpected(ActionError::rejected(saved->error()));
                if ((*saved)->later) {
                    // Shown once saved: a save that fails must leave nothing to apply.
                    waiting_for_saves().push_back({set, *std::move((*saved)->later)});
                    return {};
                }
            }
        }
        if (auto applied = classify_setting_key(action_, document); !applied) return applied;
        if (source_ == SettingSource::Pane) return {};
        return mark_from_outside(document, set.key);
    }
    bool is_read_only() const override { return false; }
    bool is_idempotent() const override { return true; }

  private:
    // Whether a key from outside may be written: a family key that is new to the document waits
    // only while there is room. A key that is refused anyway is left to that refusal.
    static bool room_for(std::string_view key, const Document& document) {
        if (!is_family_setting_key(key) || setting_key_kind(key) == SettingKeyKind::Refused) {
            return true;
        }
        auto held = document.get(mirn::collab::ObjId::root(), key);
        if (held && *held) return true;
        return unapplied_setting_count(document) < kMaxUnappliedSettings;
    }

    actions::SettingsAction action_;
    SettingSource source_;
    SettingStore store_;
};

std::expected<void, ActionError> mark_from_outside(Document& document, std::string_view key) {
    if (auto marked = mark_setting_unapplied(document, key); !marked) {
        return std::unexpected(ActionError::rejected(marked.error()));
    }
    return {};
}

// The scalar a valid setting is written as; none when the key refuses the value.
std::optional<mirn::collab::ScalarValue> written_form(const actions::setting::SetSetting& set) {
    const SettingKeyKind kind = setting_key_kind(set.key);
    if (const auto* flag = std::get_if<actions::setting_value::Bool>(&set.value)) {
        if (kind == SettingKeyKind::Bool) return mirn::collab::ScalarValue(flag->value);
    } else if (const auto* text = std::get_if<actions::setting_value::Text>(&set.value)) {
        const std::size_t bytes = text->value.size();
        if (kind == SettingKeyKind::Text && bytes >= 1 && bytes <= kMaxSettingTextBytes) {
            return mirn::collab::ScalarValue(text->value);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string setting_key_too_long_text(std::size_t key_bytes) {
    return std::string(kSettingRefusedPrefix) + "a key of " + std::to_string(key_bytes) +
           " bytes, longer than the " + std::to_string(kMaxSettingKeyBytes) +
           " bytes a key may have";
}

std::string too_many_unapplied_settings_text(std::string_view key) {
    return std::to_string(kMaxUnappliedSettings) +
           " settings already wait for the section that applies them; no new key is taken "
           "until one of them is applied: " +
           std::string(key);
}

void write_saved_settings(Document& document) {
    std::vector<WaitingSetting>& waiting = waiting_for_saves();
    // In the order they were sent, so that the later of two values for one key holds.
    while (!waiting.empty()) {
        const std::optional<mirn::actions::LaterAnswer::Result> saved =
            waiting.front().saved.given();
        if (!saved) return;
        WaitingSetting done = std::move(waiting.front());
        waiting.erase(waiting.begin());
        if (!*saved) continue;
        const actions::SettingsAction action = done.set;
        auto written = classify_setting_key(action, document);
        if (written) written = mark_from_outside(document, done.set.key);
        if (!written) {
            mirn::log::warn("a saved setting was not shown",
                            {{mirn::log::field::kError, written.error().text()},
                             {mirn::log::field::kSubject, done.set.key}});
        }
    }
}

bool settings_wait_for_saves() { return !waiting_for_saves().empty(); }

void register_settings_action_handler(SettingsRegistry& registry, SettingStore store) {
    registry.insert(std::string(actions::command::kSettingsAction),
                    [store = std::move(store)](std::string_view args_json) {
                        return decode_settings_action(args_json, store);
                    });
}

std::expected<mirn::actions::TypedActionPtr<Document>, ActionError> decode_settings_action(
    std::string_view args_json, const SettingStore& store) {
    auto action = actions::parse_operation<actions::SettingsAction>(args_json);
    if (!action) {
        return std::unexpected(ActionError::invalid_arguments(actions::command::kSettingsAction,
                                                              action.error().message));
    }
    return std::make_unique<SettingsTypedAction>(std::move(*action), SettingSource::Outside, store);
}

std::expected<void, ActionError> classify_setting_key(const actions::SettingsAction& action,
                                                      Document& document) {
    const auto& set = std::get<actions::setting::SetSetting>(action);
    if (set.key.size() > kMaxSettingKeyBytes) {
        return std::unexpected(ActionError::rejected(setting_key_too_long_text(set.key.size())));
    }
    auto scalar = written_form(set);
    if (!scalar) {
        return std::unexpected(ActionError::rejected(std::string(kSettingRefusedPrefix) + set.key));
    }
    const auto root = mirn::collab::ObjId::root();
    auto current = document.get(root, set.key);
    if (!current) return std::unexpected(ActionError::rejected(current.error().message));
    if (*current) {
        const auto* held = std::get_if<mirn::collab::ScalarValue>(&**current);
        if (held != nullptr && *held == *scalar) return {};
    }
    if (auto put = document.put(root, set.key, std::move(*scalar)); !put) {
        return std::unexpected(ActionError::rejected(put.error().message));
    }
    return {};
}

mirn::actions::ActionContext settings_action_context(std::string app_id, std::string app_name,
                                                     const actions::SettingsAction& action) {
    const mirn::json::Value tree = actions::to_json_value(action);
    mirn::actions::ActionContext context;
    if (const auto* object = tree.as_object(); object != nullptr && object->size() == 1) {
        context.label = mirn::actions::humanize_identifier(object->front().first);
    } else if (const auto* name = tree.as_string()) {
        context.label = mirn::actions::humanize_identifier(*name);
    } else {
        context.label = "Update";
    }
    return std::move(context).with_app(std::move(app_id), std::move(app_name));
}

mirn::actions::ActionContext resource_action_context(std::string summary, std::string resource_id,
                                                     std::string resource_kind, std::string title) {
    mirn::actions::ActionContext context;
    context.summary = std::move(summary);
    context.resource_id = std::move(resource_id);
    context.resource_kind = std::move(resource_kind);
    context.title = std::move(title);
    return context;
}

std::expected<mirn::actions::DispatchReceipt, ActionError> dispatch_with_context(
    Document& document, std::string_view action_name, const actions::SettingsAction& action,
    std::optional<mirn::actions::ActionContext> context,
    const std::optional<mirn::actions::ActionContext>& host_context) {
    auto receipt = [&]() -> std::expected<mirn::actions::DispatchReceipt, ActionError> {
        if (auto encoded = actions::operation_json_finite(action); !encoded) {
            return std::unexpected(ActionError::invalid_arguments(action_name, encoded.error()));
        }
        if (host_context) context = context ? context->enriched_by(*host_context) : *host_context;
        const SettingsTypedAction typed(action, SettingSource::Pane);
        mirn::actions::LocalTransport transport;
        const auto& actor = document.actor_id();
        if (context) {
            return mirn::actions::executor::dispatch_by_with_context(typed, document, transport,
                                                                     actor, std::move(context));
        }
        return mirn::actions::executor::dispatch_by(typed, document, transport, actor);
    }();
    if (!receipt) {
        mirn::log::warn("action dispatch failed",
                        {{mirn::log::field::kError, receipt.error().text()},
                         {mirn::log::field::kAction, action_name}});
    }
    return receipt;
}

}  // namespace settings
