/*
 * Tracks which setting keys in the control document hold a requested value no pane has applied, as
 * booleans in a map at the root under kUnappliedSettingsKey. seed_setting steps aside while a key
 * is marked, and take_setting_change clears the mark. A mark is cleared by writing false, not by
 * removing the key.
 */
#include "preferences/setting_entries.hpp"

#include <algorithm>
#include <variant>

#include "preferences/control_doc.hpp"

namespace settings {
namespace {

using mirn::collab::Document;
using mirn::collab::ObjId;
using mirn::collab::ObjRef;
using mirn::collab::ObjType;

// Answers an id only when the root key holds a map reference; an error, an absent key, a scalar or
// another object kind all read as no map.
std::optional<ObjId> unapplied_map(const Document& document) {
    auto entry = document.get(ObjId::root(), kUnappliedSettingsKey);
    if (!entry || !*entry) return std::nullopt;
    const auto* ref = std::get_if<ObjRef>(&**entry);
    if (ref == nullptr || ref->type != ObjType::Map) return std::nullopt;
    return ref->id;
}

void clear_mark(Document& document, std::string_view key) {
    // Writes only over a marked key, so unmarked keys get no new write; a failed put is ignored.
    if (auto map = unapplied_map(document); map && is_setting_unapplied(document, key)) {
        (void)document.put(*map, key, mirn::collab::ScalarValue(false));
    }
}

}  // namespace

std::expected<void, std::string> mark_setting_unapplied(Document& document, std::string_view key) {
    std::optional<ObjId> map = unapplied_map(document);
    if (!map) {
        auto made = document.put_object(ObjId::root(), kUnappliedSettingsKey, ObjType::Map);
        if (!made) return std::unexpected(made.error().message);
        map = *made;
    }
    // A key already marked gets no second write.
    if (is_setting_unapplied(document, key)) return {};
    if (auto put = document.put(*map, key, mirn::collab::ScalarValue(true)); !put) {
        return std::unexpected(put.error().message);
    }
    return {};
}

bool is_setting_unapplied(const Document& document, std::string_view key) {
    const std::optional<ObjId> map = unapplied_map(document);
    return map && doc_bool(document, *map, key) == kDocTrue;
}

std::size_t unapplied_setting_count(const Document& document) {
    const std::optional<ObjId> map = unapplied_map(document);
    if (!map) return 0;
    auto keys = document.keys(*map);
    if (!keys) return 0;
    // Only true entries count; keys cleared to false stay in the map, and a failed keys() counts
    // zero.
    return static_cast<std::size_t>(std::ranges::count_if(
        *keys, [&](const std::string& key) { return doc_bool(document, *map, key) == kDocTrue; }));
}

// Skipped while a request waits under the key, or when the root already holds this value.
void seed_setting(Document& document, std::string_view key, bool value) {
    if (is_setting_unapplied(document, key) ||
        doc_bool(document, ObjId::root(), key) == (value ? kDocTrue : kDocFalse)) {
        return;
    }
    (void)document.put(ObjId::root(), key, mirn::collab::ScalarValue(value));
}

void seed_setting(Document& document, std::string_view key, std::string_view value) {
    if (is_setting_unapplied(document, key)) return;
    if (doc_str(document, ObjId::root(), key) == value) return;
    (void)document.put(ObjId::root(), key, mirn::collab::ScalarValue(std::string(value)));
}

std::optional<bool> take_setting_change(Document& document, std::string_view key, bool current) {
    clear_mark(document, key);
    const std::uint8_t held = doc_bool(document, ObjId::root(), key);
    // Example: held true with current false answers true; an absent key or one equal to current
    // answers none.
    if (held == kDocAbsent || (held == kDocTrue) == current) return std::nullopt;
    return held == kDocTrue;
}

std::optional<std::string> take_setting_change(Document& document, std::string_view key,
                                               std::string_view current) {
    clear_mark(document, key);
    std::optional<std::string> held = doc_text(document, ObjId::root(), key);
    if (!held || *held == current) return std::nullopt;
    return held;
}

}  // namespace settings
