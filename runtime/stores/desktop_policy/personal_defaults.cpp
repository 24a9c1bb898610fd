/*
 * Keeps the person's chosen application per resource kind in a versioned JSON file under the XDG
 * config folder. load_from reads and checks the whole file into a key-to-id map; when it cannot,
 * it records why and leaves the map empty. get looks up by the kind's key, and set changes only
 * memory, after checking the id against the installed candidates. save writes the map back, and
 * refuses while a load error is recorded, so a file that could not be read is never overwritten.
 */
#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "atomic_file/atomic_file.hpp"
#include "atomic_file/safe_read.hpp"
#include "desktop_policy/default_apps.hpp"
#include "json/json.hpp"
#include "json/pretty.hpp"
#include "xdg/xdg_paths.hpp"

namespace mirn::desktop_policy::defaults {
namespace {

namespace fs = std::filesystem;
using mirn::json::Value;

// Files beyond this size are refused before parsing.
constexpr std::size_t kMaxFileBytes = 1024 * 1024;

// The defaults in `text`; any member out of the format refuses the whole file.
std::expected<std::map<std::string, std::string, std::less<>>, std::string> parse_defaults(
    std::string_view text) {
    auto doc = mirn::json::read<Value>(text, mirn::json::ReadOptions{.check_utf8 = true});
    if (!doc) return std::unexpected("not valid JSON: " + doc.error().message);
    const Value::Object* object = doc->as_object();
    if (!object) return std::unexpected(std::string("not a JSON object"));
    // The version is checked before the member scan, so a file with a wrong version reports that
    // first even if it also has unknown members.
    const Value* version = doc->find("version");
    if (!version || !version->as_unsigned() || *version->as_unsigned() != 1) {
        return std::unexpected(std::string("\"version\" is not 1"));
    }
    for (const auto& [name, value] : *object) {
        if (name != "version" && name != "defaults") {
            return std::unexpected(fmt::format("unknown member \"{}\"", name));
        }
    }
    std::map<std::string, std::string, std::less<>> found;
    const Value* defaults = doc->find("defaults");
    // A file without defaults is valid and yields an empty map.
    if (!defaults) return found;
    if (!defaults->as_object())
        return std::unexpected(std::string("\"defaults\" is not an object"));
    for (const auto& [key, value] : *defaults->as_object()) {
        // from_key accepts only the canonical spelling, so a key such as "ext:PDF" refuses the
        // file instead of being merged with "ext:pdf".
        if (!ResourceKind::from_key(key)) {
            return std::unexpected(fmt::format("\"{}\" names no kind of resource", key));
        }
        if (!value.as_string() || value.as_string()->empty()) {
            return std::unexpected(fmt::format("the default for \"{}\" is no application id", key));
        }
        // If the same key appears twice, emplace keeps the first.
        found.emplace(key, *value.as_string());
    }
    return found;
}

}  // namespace

PersonalDefaults PersonalDefaults::load() { return load_from(default_path()); }

fs::path PersonalDefaults::default_path() {
    return mirn::xdg::config_home() / "mirn" / "default-apps.json";
}

PersonalDefaults PersonalDefaults::load_from(fs::path path) {
    PersonalDefaults defaults;
    defaults.path_ = std::move(path);
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as existing and is
    // reported further down.
    const bool exists = fs::exists(fs::symlink_status(defaults.path_, error));
    // A missing file is no error: the defaults start empty and save may create the file.
    if (error && error != std::errc::no_such_file_or_directory) {
        defaults.load_error_ = error.message();
        return defaults;
    }
    if (!exists) return defaults;
    // Never waits on a FIFO nor reads a device without end; a dangling link is no file to read.
    auto text = mirn::atomic_file::read_document(defaults.path_, {.size_limit = kMaxFileBytes});
    if (!text && text.error().over_limit) {
        defaults.load_error_ = fmt::format("{} is too large", defaults.path_.string());
        return defaults;
    }
    // An empty result with no error means a link to nothing.
    if (!text || !*text) {
        defaults.load_error_ =
            fmt::format("{} cannot be read: {}", defaults.path_.string(),
                        text ? std::string("it is a link to nothing") : text.error().reason);
        return defaults;
    }
    auto parsed = parse_defaults(**text);
    if (!parsed) {
        defaults.load_error_ = fmt::format("{}: {}", defaults.path_.string(), parsed.error());
        return defaults;
    }
    defaults.by_key_ = *std::move(parsed);
    return defaults;
}

std::optional<std::string> PersonalDefaults::get(const ResourceKind& kind) const {
    const auto found = by_key_.find(kind.key());
    if (found == by_key_.end()) return std::nullopt;
    return found->second;
}

std::expected<void, std::string> PersonalDefaults::set(const ResourceKind& kind,
                                                       std::string_view id,
                                                       std::span<const AppCandidate> candidates) {
    const bool handler = std::ranges::any_of(candidates, [&](const AppCandidate& candidate) {
        return candidate.id == id && candidate.handles(kind);
    });
    if (!handler) {
        return std::unexpected(
            fmt::format("{} is no installed application that opens {}", id, kind.display_label()));
    }
    // Overwrites any earlier choice for the kind; nothing reaches disk until save.
    by_key_.insert_or_assign(kind.key(), std::string(id));
    return {};
}

std::expected<void, std::string> PersonalDefaults::save() const {
    if (load_error_) {
        return std::unexpected(
            fmt::format("{} was left unchanged because it could not be read ({})", path_.string(),
                        *load_error_));
    }
    Value::Object defaults;
    // by_key_ is ordered by key, so the file lists kinds in a stable sorted order.
    for (const auto& [key, id] : by_key_) defaults.emplace_back(key, Value(id));
    Value::Object document;
    // Version 1 is the only one parse_defaults accepts.
    document.emplace_back("version", Value(1));
    document.emplace_back("defaults", Value(std::move(defaults)));
    auto text = mirn::json::write_pretty(Value(std::move(document)));
    if (!text) return std::unexpected(std::move(text.error()));
    return mirn::atomic_file::write_creating_parent(path_, *text + "\n", 0600, 0700);
}

}  // namespace mirn::desktop_policy::defaults
