#include "preferences/preferences.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "atomic_file/kept_reading.hpp"
#include "json/json.hpp"
#include "json/pretty.hpp"
#include "preferences/input_prefs.hpp"
#include "preferences/locale_change.hpp"
#include "preferences/notification_section.hpp"
#include "preferences/prefs_file.hpp"
#include "preferences/prefs_json.hpp"
#include "settings_store/document_edit.hpp"
#include "settings_store/document_sections.hpp"
#include "settings_store/settings_document.hpp"
#include "settings_store/settings_path.hpp"

namespace settings {
namespace {

using mirn::json::Value;

constexpr std::string_view kNoConfigDir = "no config dir";

Preferences preferences_of(const std::optional<Value>& doc);

// The document as read, section by section: a section whose text does not read is left out and
// takes its default, and the others keep their values. Strings must be UTF-8.
std::optional<Value> parse_document(std::string_view text) {
    auto sections = mirn::settings_store::read_sections(text);
    if (!sections) return std::nullopt;
    return Value(std::move(sections->readable));
}

const Value* member(const std::optional<Value>& doc, std::string_view key) {
    return doc ? doc->find(key) : nullptr;
}

// The record held by `value`; none when its reader refuses it.
template <class T>
std::optional<T> read_record(const Value& value) {
    auto text = mirn::json::write_strict(value);
    if (!text) return std::nullopt;
    auto record = mirn::json::read<T>(*text);
    if (!record) return std::nullopt;
    return *std::move(record);
}

template <class T>
T read_section(const std::optional<Value>& doc, std::string_view key) {
    const Value* found = member(doc, key);
    if (!found) return T{};
    return read_record<T>(*found).value_or(T{});
}

std::optional<bool> boolean_member(const Value& object, std::string_view key) {
    const Value* found = object.find(key);
    if (!found || !found->as_bool()) return std::nullopt;
    return *found->as_bool();
}

InputPrefs read_input(const std::optional<Value>& doc) {
    const Value* input = member(doc, "input");
    if (!input || !input->as_object()) return InputPrefs{};
    auto read = read_record<InputPrefs>(*input);
    if (!read) return InputPrefs{};
    InputPrefs prefs = *std::move(read);

    // The per-device flags follow the combined setting unless they are stored themselves.
    const std::optional<bool> combined = boolean_member(*input, "natural_scroll");
    prefs.natural_scroll = combined.value_or(false);
    prefs.touchpad_natural_scroll =
        boolean_member(*input, "touchpad_natural_scroll").value_or(combined.value_or(true));
    prefs.mouse_natural_scroll =
        boolean_member(*input, "mouse_natural_scroll").value_or(combined.value_or(false));
    return prefs;
}

// The record as a JSON tree; fails when it holds a number that is not finite.
template <class T>
std::expected<Value, std::string> to_tree(const T& record, std::string_view section) {
    auto text = mirn::json::write_strict(record);
    if (!text) {
        return std::unexpected(
            fmt::format("the \"{}\" section cannot be saved: {}", section, text.error().message));
    }
    auto tree = mirn::json::read<Value>(*text, mirn::json::ReadOptions{.check_utf8 = true});
    if (!tree) {
        return std::unexpected(
            fmt::format("the \"{}\" section cannot be saved: {}", section, tree.error().message));
    }
    return *std::move(tree);
}

// Replaces the member `key` in place, or appends it.
void set_member(Value::Object& object, std::string_view key, Value value) {
    for (auto& [name, existing] : object) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    object.emplace_back(std::string(key), std::move(value));
}

// The members of the existing document, in their order. Blank text starts an empty document;
// anything else that is not a JSON object is refused so that it is never overwritten.
std::expected<Value::Object, std::string> existing_members(std::string_view existing) {
    if (existing.find_first_not_of(" \t\r\n") == std::string_view::npos) return Value::Object{};
    auto doc = mirn::json::read<Value>(existing, mirn::json::ReadOptions{.check_utf8 = true});
    if (!doc) {
        return std::unexpected(
            fmt::format("the preferences document is not valid JSON ({})", doc.error().message));
    }
    if (!doc->as_object()) {
        return std::unexpected(std::string("the preferences document is not a JSON object"));
    }
    return *doc->as_object();
}

// Sets `key` to the JSON of `record`.
template <class T>
std::expected<void, std::string> put_section(Value::Object& object, std::string_view key,
                                             const T& record) {
    auto tree = to_tree(record, key);
    if (!tree) return std::unexpected(std::move(tree.error()));
    set_member(object, key, *std::move(tree));
    return {};
}

// Appearance is merged member by member, so members of other writers inside it survive.
std::expected<void, std::string> merge_appearance(Value::Object& object,
                                                  const AppearancePrefs& appearance) {
    auto tree = to_tree(appearance, "appearance");
    if (!tree) return std::unexpected(std::move(tree.error()));
    Value::Object merged;
    for (const auto& [name, value] : object) {
        if (name == "appearance" && value.as_object()) merged = *value.as_object();
    }
    for (const auto& [name, value] : *tree->as_object()) set_member(merged, name, value);
    set_member(object, "appearance", Value(std::move(merged)));
    return {};
}

std::expected<void, std::string> put_notifications(Value::Object& object,
                                                   const NotificationPrefs& notifications) {
    auto tree = write_notification_section(notifications);
    if (!tree) return std::unexpected(std::move(tree.error()));
    set_member(object, "notifications", *std::move(tree));
    return {};
}

std::expected<std::string, std::string> finish(Value::Object object) {
    auto text = mirn::json::write_pretty(Value(std::move(object)));
    if (!text) {
        return std::unexpected(
            fmt::format("the preferences document cannot be written: {}", text.error()));
    }
    return text;
}

// Writes the members of section `name` that differ between `before` and `after` into the
// document's section, keeping every other member of it (another writer's included). A section
// the document does not hold (or cannot read) is written whole from `after`.
std::expected<void, std::string> write_changed_members(mirn::settings_store::DocumentEdit& edit,
                                                       std::string_view name, const Value& before,
                                                       const Value& after) {
    const Value::Object* old_members = before.as_object();
    const Value::Object* new_members = after.as_object();
    if (old_members == nullptr || new_members == nullptr) {
        return std::unexpected(fmt::format("the \"{}\" section is not a JSON object", name));
    }
    // A section that is absent, or whose text does not read, is written whole.
    const Value* stored = edit.member(name);
    if (stored == nullptr || stored->as_object() == nullptr) return edit.set(name, after);
    Value::Object section = *stored->as_object();
    // A member the section lacks is written too: some sections read only when whole.
    for (const auto& [key, value] : *new_members) {
        const Value* was = before.find(key);
        const bool held =
            std::ranges::any_of(section, [&](const auto& member) { return member.first == key; });
        if (!held || was == nullptr || !(*was == value)) {
            mirn::settings_store::set_object_member(section, key, value);
        }
    }
    for (const auto& [key, value] : *old_members) {
        if (after.find(key) == nullptr) {
            std::erase_if(section, [&](const auto& member) { return member.first == key; });
        }
    }
    return edit.set(name, Value(std::move(section)));
}

// "version" 1, set when the document says otherwise.
std::expected<void, std::string> mark_version(mirn::settings_store::DocumentEdit& edit) {
    const Value* version = edit.member("version");
    if (version != nullptr && *version == Value(1)) return {};
    return edit.set("version", Value(1));
}

// A section's record as the JSON tree it is written as.
template <class T>
std::expected<Value, std::string> section_tree(const T& record, std::string_view name) {
    return to_tree(record, name);
}

std::expected<Value, std::string> section_tree(const NotificationPrefs& record, std::string_view) {
    return write_notification_section(record);
}

// The preferences as the edited document now reads.
Preferences read_back(const mirn::settings_store::DocumentEdit& edit) {
    return preferences_of(Value(edit.readable()));
}

// One section of the preferences as the edited document now reads.
template <class T>
using SectionReader = T (*)(const mirn::settings_store::DocumentEdit&);

// Makes the section `name` read back as `after`, what the page showed with the change on it.
// Member-wise writes keep what the section held beside the change, and a section whose record
// was refused (a member missing, say) shows defaults: kept members would then come back to life
// beside the change. Such a section is written whole from `after`, keeping only the members the
// record does not name (another writer's) when it still reads as `after` with them. `tree` is
// `after` as written.
template <class T>
std::expected<void, std::string> settle_section(mirn::settings_store::DocumentEdit& edit,
                                                std::string_view name, const Value& tree,
                                                const T& after, SectionReader<T> reads_as) {
    if (reads_as(edit) == after) return {};
    const Value::Object* own = tree.as_object();
    if (own == nullptr) {
        return std::unexpected(fmt::format("the \"{}\" section is not a JSON object", name));
    }
    Value::Object with_others = *own;
    if (const Value* stored = edit.member(name); stored != nullptr && stored->as_object()) {
        for (const auto& [key, value] : *stored->as_object()) {
            if (tree.find(key) == nullptr) with_others.emplace_back(key, value);
        }
    }
    if (with_others.size() > own->size()) {
        if (auto set = edit.set(name, Value(std::move(with_others))); !set) return set;
        if (reads_as(edit) == after) return {};
    }
    return edit.set(name, tree);
}

// Why the section's reader refuses `value` (a member of the wrong type or missing, no object);
// none when it reads, and for null, which holds nothing of the person's.
template <class T>
std::optional<std::string> section_refusal(const Value& value) {
    if (value.is_null()) return std::nullopt;
    auto text = mirn::json::write_strict(value);
    if (!text) return text.error().message;
    auto record = mirn::json::read<T>(*text);
    if (!record) return record.error().message;
    return std::nullopt;
}

template <>
std::optional<std::string> section_refusal<NotificationPrefs>(const Value& value) {
    if (value.is_null()) return std::nullopt;
    return notification_section_refusal(value);
}

// The members of section `name` that differ between `before` and `after`, then the section
// settled so that it reads back as `after` through `reads_as`. A section its reader refused
// showed defaults: writing it replaces what the person wrote there, so the file is moved aside
// first (see DocumentEdit::note_refused).
template <class T>
std::expected<void, std::string> write_section_change(mirn::settings_store::DocumentEdit& edit,
                                                      std::string_view name, const T& before,
                                                      const T& after, SectionReader<T> reads_as) {
    if (before == after) return {};
    if (const Value* stored = edit.member(name)) {
        if (auto why = section_refusal<T>(*stored)) edit.note_refused(name, *std::move(why));
    }
    auto old_tree = section_tree(before, name);
    if (!old_tree) return std::unexpected(std::move(old_tree.error()));
    auto new_tree = section_tree(after, name);
    if (!new_tree) return std::unexpected(std::move(new_tree.error()));
    if (auto written = write_changed_members(edit, name, *old_tree, *new_tree); !written) {
        return written;
    }
    return settle_section(edit, name, *new_tree, after, reads_as);
}

// The section `name` written whole from `record`.
template <class T>
std::expected<void, std::string> put_whole(mirn::settings_store::DocumentEdit& edit,
                                           std::string_view name, const T& record) {
    auto tree = section_tree(record, name);
    if (!tree) return std::unexpected(std::move(tree.error()));
    return edit.set(name, *tree);
}

// The sections of `after` that differ from `before`, member by member, with "version" 1; every
// section whole when `whole`.
std::expected<void, std::string> write_changes(mirn::settings_store::DocumentEdit& edit,
                                               const Preferences& before, const Preferences& after,
                                               bool whole) {
    if (whole) {
        const std::expected<void, std::string> sections[] = {
            put_whole(edit, "audio", after.audio),
            put_whole(edit, "display", after.display),
            put_whole(edit, "input", after.input),
            put_whole(edit, "power", after.power),
            put_whole(edit, "updates", after.updates),
            put_whole(edit, "appearance", after.appearance),
            put_whole(edit, "notifications", after.notifications),
            put_whole(edit, "accessibility", after.accessibility),
        };
        for (const auto& step : sections) {
            if (!step) return std::unexpected(step.error());
        }
        return edit.set("version", Value(1));
    }
    if (before == after) return {};
    using Edit = mirn::settings_store::DocumentEdit;
    const std::expected<void, std::string> steps[] = {
        write_section_change(
            edit, "audio", before.audio, after.audio,
            +[](const Edit& e) { return read_back(e).audio; }),
        write_section_change(
            edit, "display", before.display, after.display,
            +[](const Edit& e) { return read_back(e).display; }),
        write_section_change(
            edit, "input", before.input, after.input,
            +[](const Edit& e) { return read_back(e).input; }),
        write_section_change(
            edit, "power", before.power, after.power,
            +[](const Edit& e) { return read_back(e).power; }),
        write_section_change(
            edit, "updates", before.updates, after.updates,
            +[](const Edit& e) { return read_back(e).updates; }),
        write_section_change(
            edit, "appearance", before.appearance, after.appearance,
            +[](const Edit& e) { return read_back(e).appearance; }),
        write_section_change(
            edit, "notifications", before.notifications, after.notifications,
            +[](const Edit& e) { return read_back(e).notifications; }),
        write_section_change(
            edit, "accessibility", before.accessibility, after.accessibility,
            +[](const Edit& e) { return read_back(e).accessibility; }),
    };
    for (const auto& step : steps) {
        if (!step) return std::unexpected(step.error());
    }
    return mark_version(edit);
}

std::optional<std::string> read_settings_text() {
    const auto path = mirn::settings_store::settings_path();
    if (!path) return std::nullopt;
    auto text = read_existing_file(*path);
    if (!text || !text->has_value()) return std::nullopt;
    return **std::move(text);
}

// What `parse` makes of the settings document (a default without one). Pages, the window's theme
// and the catalogue ask at every section switch: the document is read and parsed again only when
// it changed.
template <class T>
T kept_from_settings(mirn::atomic_file::KeptReading<T>& kept, T (*parse)(std::string_view)) {
    const auto path = mirn::settings_store::settings_path();
    if (!path) return T{};
    return *kept.get(*path, [parse] {
        const auto text = read_settings_text();
        return text ? parse(*text) : T{};
    });
}

}  // namespace

namespace {

Preferences preferences_of(const std::optional<Value>& doc) {
    Preferences prefs;
    prefs.audio = read_section<AudioPrefs>(doc, "audio");
    prefs.display = read_section<DisplayPrefs>(doc, "display");
    prefs.input = read_input(doc);
    prefs.power = read_section<PowerPrefs>(doc, "power");
    prefs.updates = read_section<UpdatePrefs>(doc, "updates");
    prefs.appearance = read_section<AppearancePrefs>(doc, "appearance");
    if (const Value* notifications = member(doc, "notifications")) {
        prefs.notifications = read_notification_section(*notifications);
    }
    prefs.accessibility = read_section<AccessibilityPrefs>(doc, "accessibility");

    // The layout list counts only when the document names it (or its older name "layouts").
    const Value* input = member(doc, "input");
    const bool names_layouts =
        input && input->as_object() && (input->find("keyboard_layouts") || input->find("layouts"));
    if (!names_layouts) prefs.input.keyboard_layouts.clear();
    normalise_input_prefs(prefs.input);
    return prefs;
}

}  // namespace

Preferences parse_preferences(std::string_view text) {
    return preferences_of(parse_document(text));
}

Preferences load_preferences() {
    static auto& kept = *new mirn::atomic_file::KeptReading<Preferences>;  // see kept_reading.hpp
    return kept_from_settings(kept, parse_preferences);
}

std::expected<std::string, std::string> merge_preferences_json(const Preferences& prefs,
                                                               std::string_view existing) {
    auto object = existing_members(existing);
    if (!object) return std::unexpected(std::move(object.error()));

    set_member(*object, "version", Value(1));
    const std::expected<void, std::string> steps[] = {
        put_section(*object, "audio", prefs.audio),
        put_section(*object, "display", prefs.display),
        put_section(*object, "input", prefs.input),
        put_section(*object, "power", prefs.power),
        put_section(*object, "updates", prefs.updates),
        merge_appearance(*object, prefs.appearance),
        put_notifications(*object, prefs.notifications),
        put_section(*object, "accessibility", prefs.accessibility),
    };
    for (const auto& step : steps) {
        if (!step) return std::unexpected(step.error());
    }
    return finish(*std::move(object));
}

std::expected<mirn::file_lock::FileLock, std::string> lock_preferences() {
    const auto path = mirn::settings_store::settings_path();
    if (!path) return std::unexpected(std::string(kNoConfigDir));
    return mirn::settings_store::lock_document(*path);
}

std::expected<Preferences, std::string> change_preferences(
    const std::function<void(Preferences&)>& change) {
    std::optional<Preferences> stored;
    auto edited = mirn::settings_store::edit_document(
        [&](mirn::settings_store::DocumentEdit& edit) -> std::expected<void, std::string> {
            const Preferences before = preferences_of(Value(edit.readable()));
            Preferences after = before;
            change(after);
            // A document that could not be used is replaced by one holding every section, so
            // that the change is saved even where it matches a default.
            if (auto written = write_changes(edit, before, after, edit.started_over()); !written) {
                return written;
            }
            stored = preferences_of(Value(edit.readable()));
            return {};
        });
    if (!edited) return std::unexpected(std::move(edited.error()));
    return *std::move(stored);
}

namespace {

template <class T>
std::optional<T> section_record(const Value& tree) {
    return read_record<T>(tree);
}

template <>
std::optional<NotificationPrefs> section_record(const Value& tree) {
    return read_notification_section(tree);
}

const Value* find_member(const Value::Object& object, std::string_view key) {
    auto found = std::ranges::find(object, key, &Value::Object::value_type::first);
    return found == object.end() ? nullptr : &found->second;
}

// `stored` with what changed from `before` to `after` set on it: member by member, and inside a
// member that is an object in all three, so that whatever this change did not touch keeps the
// value stored, another program's change included.
Value::Object with_changes(Value::Object stored, const Value::Object& before,
                           const Value::Object& after) {
    for (const auto& [key, value] : after) {
        const Value* was = find_member(before, key);
        if (was != nullptr && *was == value) continue;
        auto held = std::ranges::find(stored, key, &Value::Object::value_type::first);
        if (was != nullptr && held != stored.end() && was->as_object() != nullptr &&
            value.as_object() != nullptr && held->second.as_object() != nullptr) {
            held->second = Value(
                with_changes(*held->second.as_object(), *was->as_object(), *value.as_object()));
        } else {
            mirn::settings_store::set_object_member(stored, key, value);
        }
    }
    for (const auto& [key, value] : before) {
        if (find_member(after, key) == nullptr) {
            std::erase_if(stored, [&](const auto& member) { return member.first == key; });
        }
    }
    return stored;
}

// `stored` with the members that differ between `before` and `after` set on it; none when the
// result is no record of its kind.
template <class T>
std::expected<T, std::string> record_with_changes(const T& stored, const Value& before,
                                                  const Value& after, std::string_view name) {
    auto current = section_tree(stored, name);
    if (!current) return std::unexpected(std::move(current.error()));
    if (current->as_object() == nullptr || before.as_object() == nullptr ||
        after.as_object() == nullptr) {
        return std::unexpected(fmt::format("the \"{}\" section is not a JSON object", name));
    }
    auto record = section_record<T>(
        Value(with_changes(*current->as_object(), *before.as_object(), *after.as_object())));
    if (!record) return std::unexpected(fmt::format("the \"{}\" section cannot be saved", name));
    return *std::move(record);
}

// The members of `after` that differ from `before`, set on the stored section.
template <class T>
std::expected<Preferences, std::string> save_changed_members(T Preferences::*section,
                                                             std::string_view name, const T& before,
                                                             const T& after) {
    auto old_tree = section_tree(before, name);
    if (!old_tree) return std::unexpected(std::move(old_tree.error()));
    auto new_tree = section_tree(after, name);
    if (!new_tree) return std::unexpected(std::move(new_tree.error()));
    std::optional<std::string> failure;
    auto stored = change_preferences([&](Preferences& prefs) {
        auto changed = record_with_changes(prefs.*section, *old_tree, *new_tree, name);
        if (!changed) {
            failure = std::move(changed.error());
            return;
        }
        prefs.*section = *std::move(changed);
    });
    if (failure) return std::unexpected(*std::move(failure));
    return stored;
}

}  // namespace

std::expected<Preferences, std::string> save_section_change(const AppearancePrefs& before,
                                                            const AppearancePrefs& after) {
    return save_changed_members(&Preferences::appearance, "appearance", before, after);
}

std::expected<Preferences, std::string> save_section_change(const AccessibilityPrefs& before,
                                                            const AccessibilityPrefs& after) {
    return save_changed_members(&Preferences::accessibility, "accessibility", before, after);
}

std::expected<Preferences, std::string> save_section_change(const NotificationPrefs& before,
                                                            const NotificationPrefs& after) {
    return save_changed_members(&Preferences::notifications, "notifications", before, after);
}

std::expected<Preferences, std::string> save_section_change(const DisplayPrefs& before,
                                                            const DisplayPrefs& after) {
    return save_changed_members(&Preferences::display, "display", before, after);
}

std::expected<Preferences, std::string> save_section_change(const UpdatePrefs& before,
                                                            const UpdatePrefs& after) {
    return save_changed_members(&Preferences::updates, "updates", before, after);
}

std::expected<void, std::string> save_preferences(const Preferences& prefs) {
    return mirn::settings_store::edit_document([&](mirn::settings_store::DocumentEdit& edit) {
        auto merged = merge_preferences_json(prefs, edit.text());
        if (!merged) {
            const auto path = mirn::settings_store::settings_path();
            return std::expected<void, std::string>(std::unexpected(fmt::format(
                "{} was left unchanged: {}", path ? path->string() : "", merged.error())));
        }
        return edit.replace_text(*std::move(merged));
    });
}

std::expected<void, std::string> save_power_prefs(const PowerPrefs& power) {
    auto saved = change_preferences([&](Preferences& stored) { stored.power = power; });
    if (!saved) return std::unexpected(std::move(saved.error()));
    return {};
}

std::expected<void, std::string> save_update_prefs(const UpdatePrefs& updates) {
    auto saved = change_preferences([&](Preferences& stored) { stored.updates = updates; });
    if (!saved) return std::unexpected(std::move(saved.error()));
    return {};
}

Locale parse_locale_json(std::string_view text) {
    return read_section<Locale>(parse_document(text), "locale");
}

Locale load_locale() {
    static auto& kept = *new mirn::atomic_file::KeptReading<Locale>;  // see kept_reading.hpp
    return kept_from_settings(kept, parse_locale_json);
}

std::expected<std::string, std::string> merge_locale_json(const Locale& locale,
                                                          std::string_view existing) {
    auto object = existing_members(existing);
    if (!object) return std::unexpected(std::move(object.error()));
    set_member(*object, "version", Value(1));
    if (auto step = put_section(*object, "locale", locale); !step) {
        return std::unexpected(std::move(step.error()));
    }
    return finish(*std::move(object));
}

std::expected<Locale, std::string> change_locale(const std::function<void(Locale&)>& change) {
    std::optional<Locale> stored;
    auto edited = mirn::settings_store::edit_document(
        [&](mirn::settings_store::DocumentEdit& edit) -> std::expected<void, std::string> {
            const Locale before = read_section<Locale>(Value(edit.readable()), "locale");
            Locale after = before;
            change(after);
            auto written = edit.started_over()
                               ? put_whole(edit, "locale", after)
                               : write_section_change(
                                     edit, "locale", before, after,
                                     +[](const mirn::settings_store::DocumentEdit& e) {
                                         return read_section<Locale>(Value(e.readable()), "locale");
                                     });
            if (!written) return written;
            stored = read_section<Locale>(Value(edit.readable()), "locale");
            return mark_version(edit);
        });
    if (!edited) return std::unexpected(std::move(edited.error()));
    return *std::move(stored);
}

std::expected<Locale, std::string> save_locale_change(const Locale& before, const Locale& after) {
    auto old_tree = section_tree(before, "locale");
    if (!old_tree) return std::unexpected(std::move(old_tree.error()));
    auto new_tree = section_tree(after, "locale");
    if (!new_tree) return std::unexpected(std::move(new_tree.error()));
    std::optional<std::string> failure;
    auto stored = change_locale([&](Locale& locale) {
        auto changed = record_with_changes(locale, *old_tree, *new_tree, "locale");
        if (!changed) {
            failure = std::move(changed.error());
            return;
        }
        locale = *std::move(changed);
    });
    if (failure) return std::unexpected(*std::move(failure));
    return stored;
}

std::expected<void, std::string> save_locale(const Locale& locale) {
    auto saved = change_locale([&](Locale& stored) { stored = locale; });
    if (!saved) return std::unexpected(std::move(saved.error()));
    return {};
}

}  // namespace settings
