/*
 * Reads and writes the "notifications" section in parts. The global members are read together as
 * one NotificationPrefs record, while "focus" and each "per_app" rule are read on their own. Any
 * of these that fail are stored as raw JSON in unreadable_focus or unreadable_rules. Typed reads
 * go through strict JSON text, so the record's own reader decides what it accepts. Writing
 * serialises the record and puts the raw values back, either in place of the default schedule or
 * merged into the rule list. notification_section_refusal repeats only the global read, so its
 * answer matches when read_notification_section falls back to defaults.
 */
#include "preferences/notification_section.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "json/json.hpp"
#include "log/log.hpp"
#include "preferences/prefs_json.hpp"

namespace settings {
namespace {

using mirn::json::Value;
using mirn::settings_store::notification_policy::AppNotificationRule;
using mirn::settings_store::notification_policy::FocusSchedule;

// Any failure, whether in writing the text or in reading the record, gives none, and the error
// message is dropped.
template <class T>
std::optional<T> read_value(const Value& value) {
    auto text = mirn::json::write_strict(value);
    if (!text) return std::nullopt;
    auto record = mirn::json::read<T>(*text);
    if (!record) return std::nullopt;
    return *std::move(record);
}

template <class T>
std::expected<Value, std::string> tree_of(const T& record) {
    auto text = mirn::json::write_strict(record);
    if (!text) {
        return std::unexpected(
            fmt::format("the \"notifications\" section cannot be saved: {}", text.error().message));
    }
    auto tree = mirn::json::read<Value>(*text);
    if (!tree) {
        return std::unexpected(
            fmt::format("the \"notifications\" section cannot be saved: {}", tree.error().message));
    }
    return *std::move(tree);
}

// The global choices, without the two members read on their own.
Value global_members(const Value::Object& members) {
    Value::Object globals;
    for (const auto& [name, value] : members) {
        // Leaving both members out means a bad schedule or rule cannot make the read of the
        // globals fail.
        if (name != "focus" && name != "per_app") globals.emplace_back(name, value);
    }
    return Value(std::move(globals));
}

}  // namespace

std::optional<std::string> notification_section_refusal(const Value& section) {
    const Value::Object* members = section.as_object();
    if (!members) return std::string("the section is no JSON object");
    auto text = mirn::json::write_strict(global_members(*members));
    if (!text) return text.error().message;
    auto globals = mirn::json::read<NotificationPrefs>(*text);
    if (!globals) return globals.error().message;
    return std::nullopt;
}

NotificationPrefs read_notification_section(const Value& section) {
    const Value::Object* members = section.as_object();
    if (!members) return NotificationPrefs{};

    // Globals that do not read fall back to defaults all together, not member by member.
    NotificationPrefs prefs =
        read_value<NotificationPrefs>(global_members(*members)).value_or(NotificationPrefs{});

    if (const Value* focus = section.find("focus")) {
        if (auto schedule = read_value<FocusSchedule>(*focus)) {
            prefs.focus = *schedule;
        } else {
            // `focus` keeps the default schedule while the raw value waits to be written back.
            prefs.unreadable_focus = *focus;
            mirn::log::warn("unreadable focus schedule kept aside",
                            {{mirn::log::field::kOp, "notifications_load"}});
        }
    }

    const Value* per_app = section.find("per_app");
    if (!per_app || per_app->is_null()) return prefs;
    if (!per_app->as_object()) {
        // No rule can be told apart: the whole member is kept under the empty id, which no
        // application has.
        prefs.unreadable_rules.emplace("", *per_app);
        mirn::log::warn("unreadable notification rules kept aside",
                        {{mirn::log::field::kOp, "notifications_load"}});
        return prefs;
    }
    for (const auto& [id, value] : *per_app->as_object()) {
        // Both maps start empty here, so this only skips a repeated id within the object, and the
        // first occurrence wins.
        if (prefs.per_app.contains(id) || prefs.unreadable_rules.contains(id)) continue;
        if (auto rule = read_value<AppNotificationRule>(value)) {
            prefs.per_app.emplace(id, *rule);
        } else {
            prefs.unreadable_rules.emplace(id, value);
            mirn::log::warn(
                "unreadable notification rule kept aside",
                {{mirn::log::field::kOp, "notifications_load"}, {mirn::log::field::kSubject, id}});
        }
    }
    return prefs;
}

std::expected<Value, std::string> write_notification_section(const NotificationPrefs& prefs) {
    auto tree = tree_of(prefs);
    if (!tree) return tree;
    Value::Object out;
    for (auto& [name, value] : *tree->as_object()) {
        if (name == "focus" && prefs.unreadable_focus) {
            out.emplace_back(name, *prefs.unreadable_focus);
        } else if (name == "per_app" && prefs.unreadable_rules.contains("")) {
            out.emplace_back(name, prefs.unreadable_rules.find("")->second);
        } else if (name == "per_app" && !prefs.unreadable_rules.empty()) {
            // Readable and kept-aside rules together, in id order.
            std::map<std::string_view, const Value*> rules;
            // Readable rules go in first, so for an id held in both maps emplace keeps the
            // readable one. The map then orders ids byte by byte: a readable "b" and a kept-aside
            // "a" come out as "a", "b".
            for (const auto& [id, rule] : *value.as_object()) rules.emplace(id, &rule);
            for (const auto& [id, rule] : prefs.unreadable_rules) rules.emplace(id, &rule);
            Value::Object merged;
            for (const auto& [id, rule] : rules) merged.emplace_back(std::string(id), *rule);
            out.emplace_back(name, Value(std::move(merged)));
        } else {
            out.emplace_back(name, std::move(value));
        }
    }
    return Value(std::move(out));
}

}  // namespace settings
