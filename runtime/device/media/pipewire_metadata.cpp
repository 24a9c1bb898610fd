/*
 * Parses "pw-metadata --monitor" lines and folds them, or a described change, into one metadata
 * object's JSON. Both paths work on the object's "metadata" array: entries with the same subject
 * (and the same key, when one is given) are taken out first, and a new entry is appended only when
 * the change carries a value. A change therefore replaces earlier entries for its subject and key,
 * and a removal leaves nothing behind.
 */
#include "media/pipewire_metadata.hpp"

#include <charconv>
#include <utility>

namespace mirn::media::pipewire {
namespace {

using nlohmann::json;

// The text between `open` and the last `close` before `end`; none when either is missing.
std::optional<std::string_view> quoted_after(std::string_view line, std::string_view open,
                                             std::string_view close) {
    const auto start = line.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(start + open.size());
    // Searching for the last `close` lets the text itself hold quotes, and an empty `close` means
    // the last single quote. For " key:'a' value:'b' type:'c'", this gives key "a", value "b" and
    // type "c".
    const auto end = close.empty() ? rest.rfind('\'') : rest.rfind(close);
    if (end == std::string_view::npos) return std::nullopt;
    return rest.substr(0, end);
}

json& entries_of(json& object) {
    json& list = object["metadata"];
    // A missing member, which operator[] adds as null, and any other non-array value are replaced
    // by an empty array, so callers can always push_back.
    if (!list.is_array()) list = json::array();
    return list;
}

void take_out(json& list, const json& subject, const std::optional<std::string>& key) {
    for (auto it = list.begin(); it != list.end();) {
        // A missing subject or key reads as null, which equals only null. With no key, every entry
        // of the subject goes.
        const bool same = it->is_object() && it->value("subject", json()) == subject &&
                          (!key || it->value("key", json()) == *key);
        it = same ? list.erase(it) : it + 1;
    }
}

}  // namespace

std::optional<MetadataLine> parse_metadata_line(std::string_view line) {
    const bool update = line.starts_with("update: id:");
    if (!update && !line.starts_with("remove: id:")) return std::nullopt;
    std::string_view rest = line.substr(std::string_view("update: id:").size());
    MetadataLine parsed;
    // Both prefixes are eleven characters long, so one cut serves both. from_chars fails when
    // there are no digits or the number exceeds 32 bits.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parsed.subject);
    if (error != std::errc()) return std::nullopt;
    rest = rest.substr(static_cast<std::size_t>(end - rest.data()));
    // When a whole subject is removed, key and value stay empty, so applying the line clears every
    // entry of that subject.
    if (!update && rest.starts_with(" all keys")) return parsed;
    if (update) {
        auto key = quoted_after(rest, " key:'", "' value:'");
        auto value = quoted_after(rest, "' value:'", "' type:'");
        auto type = quoted_after(rest, "' type:'", "");
        if (!key || !value || !type) return std::nullopt;
        parsed.key = std::string(*key);
        parsed.value = std::string(*value);
        parsed.type = std::string(*type);
        return parsed;
    }
    auto key = quoted_after(rest, " key:'", "");
    if (!key) return std::nullopt;
    parsed.key = std::string(*key);
    return parsed;
}

void apply_metadata_line(json& object, const MetadataLine& line) {
    json& list = entries_of(object);
    take_out(list, json(line.subject), line.key);
    // Removals stop here; only updates append.
    if (!line.key || !line.value) return;
    list.push_back(
        {{"subject", line.subject}, {"key", *line.key}, {"type", line.type}, {"value", *line.value}});
}

void merge_metadata(json& object, json& change) {
    // Properties are moved out of `change` and replace the old ones whole, which is why `change`
    // is not const.
    if (auto props = change.find("props"); props != change.end()) object["props"] = std::move(*props);
    const auto entries = change.find("metadata");
    if (entries == change.end() || !entries->is_array()) return;
    json& list = entries_of(object);
    for (json& entry : *entries) {
        if (!entry.is_object()) continue;
        // The key defaults to an empty string rather than none, so an entry without a key never
        // clears the whole subject.
        take_out(list, entry.value("subject", json()), entry.value("key", std::string()));
        const auto value = entry.find("value");
        if (value != entry.end() && !value->is_null()) list.push_back(std::move(entry));
    }
}

}  // namespace mirn::media::pipewire
