/*
 * Loads and saves the settings JSON document. Loading parses it once, then reads each section on
 * its own by turning its member back into text for the typed reader, so a refused section takes
 * its default without touching the others. Saving goes through save_document: the path is locked,
 * merge_and_write reads the file again, existing_members keeps its members in order, the merge
 * callback sets "version" and its sections with set_member, finish pretty-prints, and the text is
 * written atomically with the file's mode kept. The power and updates savers go to
 * settings_store::update_section instead.
 */
#include "lib/preferences.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <optional>
#include <utility>

#include "atomic_file/atomic_file.hpp"
#include "json/json.hpp"
#include "json/pretty.hpp"
#include "lib/input_prefs.hpp"
#include "lib/notification_section.hpp"
#include "lib/prefs_file.hpp"
#include "lib/prefs_json.hpp"
#include "set_aside/set_aside.hpp"
#include "settings_store/settings_document.hpp"
#include "settings_store/settings_path.hpp"

namespace settings {
namespace {

using mirn::json::Value;

constexpr std::string_view kNoConfigDir = "no config dir";
// Permission bits for a file that did not exist yet; 0700 below is for any missing parent folders.
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kNewFolderMode = 0700;

// The document as read: strings must be UTF-8, as in any JSON text.
std::optional<Value> parse_document(std::string_view text) {
    // With no document, every section read below sees no member and takes its default.
    auto value = mirn::json::read<Value>(text, mirn::json::ReadOptions{.check_utf8 = true});
    if (!value) return std::nullopt;
    return *std::move(value);
}

const Value* member(const std::optional<Value>& doc, std::string_view key) {
    return doc ? doc->find(key) : nullptr;
}

// The record held by `value`; none when its reader refuses it.
template <class T>
std::optional<T> read_record(const Value& value) {
    // The typed reader takes text, so the tree is written out and read back; failure at either
    // step gives none.
    auto text = mirn::json::write_strict(value);
    if (!text) return std::nullopt;
    auto record = mirn::json::read<T>(*text);
    if (!record) return std::nullopt;
    return *std::move(record);
}

template <class T>
T read_section(const std::optional<Value>& doc, std::string_view key) {
    const Value* found = member(doc, key);
    // An absent member and a refused one both give the default.
    if (!found) return T{};
    return read_record<T>(*found).value_or(T{});
}

std::optional<bool> boolean_member(const Value& object, std::string_view key) {
    const Value* found = object.find(key);
    // A member that is not a boolean counts as absent.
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
    // Examples: {"natural_scroll": true} alone gives touchpad true and mouse true; no flags at all
    // give false, touchpad true, mouse false; {"natural_scroll": false, "mouse_natural_scroll":
    // true} gives touchpad false, mouse true.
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
    // Written and read back as a tree; the read back with check_utf8 also refuses text that is not
    // UTF-8. Each error names the section, as in "the \"audio\" section cannot be saved: ...".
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
    // The first member with the name is replaced where it stands, so the document's order survives
    // a save.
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
    // Only space, tab, CR and LF count as blank; empty text also gives an empty object.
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
    // Starts from the stored appearance object when there is one, otherwise empty; members the
    // record writes take new values and any other member is kept. When several "appearance"
    // members exist, the last object among them is used.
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

std::filesystem::file_status status_of(const std::filesystem::path& path) {
    std::error_code ignored;
    // A linked-in document keeps the mode of the file the link points to.
    return std::filesystem::status(path, ignored);
}

// Reads the document again, merges and replaces it. A file that cannot be read stays as it is
// and the save fails; one that reads but is no JSON object is moved aside first, so that the
// person can go on and its bytes are kept.
template <class Merge>
std::expected<void, std::string> merge_and_write(const std::optional<std::filesystem::path>& path,
                                                 Merge& merge) {
    // An unreadable file fails here, unchanged; no file gives an empty optional, which becomes
    // empty text and a new document.
    auto existing = read_existing_file(*path);
    if (!existing) return std::unexpected(std::move(existing.error()));
    std::string_view text = existing->has_value() ? std::string_view(**existing) : "";
    std::optional<std::string> unusable;
    // The refusal is kept as the reason for moving the file aside, and the merge starts from empty
    // text.
    if (auto members = existing_members(text); !members) {
        unusable = std::move(members.error());
        text = {};
    }

    // A merge failure is reported with the path and nothing is written.
    auto merged = merge(text);
    if (!merged) {
        return std::unexpected(
            fmt::format("{} was left unchanged: {}", path->string(), merged.error()));
    }

    // A file the person restricted keeps its mode.
    mode_t mode = kNewFileMode;
    // Only an existing file lends its mode; the status follows a link to its target.
    if (existing->has_value()) {
        const auto status = status_of(*path);
        if (std::filesystem::is_regular_file(status)) {
            // perms::mask keeps the permission bits alone.
            mode = static_cast<mode_t>(status.permissions() & std::filesystem::perms::mask);
        }
    }
    // Moving aside comes before the write; if it fails, nothing is written.
    if (unusable) {
        if (auto moved = mirn::set_aside::move_aside(*path, *unusable); !moved) {
            return std::unexpected(
                fmt::format("{} was left unchanged: {}", path->string(), moved.error()));
        }
    }
    // Missing parent folders are created with kNewFolderMode.
    return mirn::atomic_file::write_creating_parent(*path, *merged, mode, kNewFolderMode);
}

// Another program may save at the same time: read, merge and write under one lock, so that
// neither change is lost.
template <class Merge>
std::expected<void, std::string> save_document(Merge&& merge) {
    // The lock object stays in scope across the read, merge and write below.
    const auto path = settings_store::settings_path();
    if (!path) return std::unexpected(std::string(kNoConfigDir));
    const auto lock = settings_store::lock_document(*path);
    if (!lock) return std::unexpected(lock.error());
    return merge_and_write(path, merge);
}

// None when there is no path, no file, or the file cannot be read.
std::optional<std::string> read_settings_text() {
    const auto path = settings_store::settings_path();
    if (!path) return std::nullopt;
    auto text = read_existing_file(*path);
    if (!text || !text->has_value()) return std::nullopt;
    return **std::move(text);
}

}  // namespace

Preferences parse_preferences(std::string_view text) {
    const std::optional<Value> doc = parse_document(text);
    Preferences prefs;
    prefs.audio = read_section<AudioPrefs>(doc, "audio");
    prefs.display = read_section<DisplayPrefs>(doc, "display");
    prefs.input = read_input(doc);
    prefs.power = read_section<PowerPrefs>(doc, "power");
    prefs.updates = read_section<UpdatePrefs>(doc, "updates");
    prefs.appearance = read_section<AppearancePrefs>(doc, "appearance");
    // The notifications section has its own reader; absent, it keeps its default.
    if (const Value* notifications = member(doc, "notifications")) {
        prefs.notifications = read_notification_section(*notifications);
    }
    prefs.accessibility = read_section<AccessibilityPrefs>(doc, "accessibility");

    // The layout list counts only when the document names it (or its older name "layouts").
    const Value* input = member(doc, "input");
    // For example, {"input": {"layouts": [...]}} keeps the list read, while {"input": {}} empties
    // it before normalising.
    const bool names_layouts =
        input && input->as_object() && (input->find("keyboard_layouts") || input->find("layouts"));
    if (!names_layouts) prefs.input.keyboard_layouts.clear();
    normalise_input_prefs(prefs.input);
    return prefs;
}

Preferences load_preferences() {
    const auto text = read_settings_text();
    if (!text) return Preferences{};
    return parse_preferences(*text);
}

std::expected<std::string, std::string> merge_preferences_json(const Preferences& prefs,
                                                               std::string_view existing) {
    auto object = existing_members(existing);
    if (!object) return std::unexpected(std::move(object.error()));

    // "version" is set to 1 on every merge.
    set_member(*object, "version", Value(1));
    // Every step runs before any is checked; the first failure in this order is reported and the
    // partly changed object is discarded.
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
    const auto path = settings_store::settings_path();
    if (!path) return std::unexpected(std::string(kNoConfigDir));
    return settings_store::lock_document(*path);
}

std::expected<void, std::string> save_preferences(const Preferences& prefs) {
    return save_document(
        [&](std::string_view existing) { return merge_preferences_json(prefs, existing); });
}

// The section must be a JSON object; update_section replaces that member in the stored document.
std::expected<void, std::string> save_power_prefs(const PowerPrefs& power) {
    auto tree = to_tree(power, "power");
    if (!tree) return std::unexpected(std::move(tree.error()));
    const Value::Object* section = tree->as_object();
    if (section == nullptr) {
        return std::unexpected(std::string("the \"power\" section is not a JSON object"));
    }
    return settings_store::update_section("power", *section);
}

std::expected<void, std::string> save_update_prefs(const UpdatePrefs& updates) {
    auto tree = to_tree(updates, "updates");
    if (!tree) return std::unexpected(std::move(tree.error()));
    const Value::Object* section = tree->as_object();
    if (section == nullptr) {
        return std::unexpected(std::string("the \"updates\" section is not a JSON object"));
    }
    return settings_store::update_section("updates", *section);
}

// A document that fails to parse, or a refused "locale" member, gives the default locale.
Locale parse_locale_json(std::string_view text) {
    return read_section<Locale>(parse_document(text), "locale");
}

Locale load_locale() {
    const auto text = read_settings_text();
    if (!text) return Locale{};
    return parse_locale_json(*text);
}

// Only "version" and "locale" are set; every other member is kept as it is.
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

std::expected<void, std::string> save_locale(const Locale& locale) {
    return save_document(
        [&](std::string_view existing) { return merge_locale_json(locale, existing); });
}

}  // namespace settings
