/*
 * Lists the applications offered for notification rules and for default apps. Both lists read the
 * installed packages through `gui_package`, which keeps only packages with a readable manifest
 * that names a graphical program. `scan_app_candidates` merges three sources into a map keyed by
 * id: packages, desktop entries and rule ids. Because `emplace` never overwrites, the first source
 * to name an id gives its name. `launcher_app_candidates` instead gathers the deduplicated
 * resource kinds each package opens.
 */
#include "app_candidates/app_candidates.hpp"

#include <algorithm>
#include <optional>
#include <tuple>

#include "desktop_entry/cache.hpp"
#include "launcher/manifest.hpp"
#include "launcher/registry.hpp"

namespace settings {
namespace {

namespace defaults = mirn::desktop_policy::defaults;

// A byte count, checked by `is_valid_app_id`.
constexpr std::size_t kMaxAppIdBytes = 160;

struct GuiPackage {
    std::string id;
    std::string name;
    mirn::launcher::manifest::Manifest manifest;
};

// The package as an application: none when its manifest cannot be read or names no graphical
// program.
std::optional<GuiPackage> gui_package(const mirn::launcher::registry::InstalledPackage& package) {
    auto manifest = mirn::launcher::manifest::read_manifest(package.folder);
    if (!manifest || !manifest->entrypoint || !manifest->entrypoint->gui_bin(package.folder)) {
        return std::nullopt;
    }
    // An empty manifest id falls back to the registry's package id, and the name is derived from
    // whichever id is chosen.
    std::string id = manifest->id.empty() ? package.id : manifest->id;
    std::string name = manifest->display_name
                           ? *manifest->display_name
                           : mirn::launcher::registry::display_name_for_package_id(id);
    return GuiPackage{std::move(id), std::move(name), *std::move(manifest)};
}

// `make` returns an optional, and texts it rejects are silently dropped.
template <class Make>
void add_kinds(std::vector<defaults::ResourceKind>& kinds, const std::vector<std::string>& texts,
               Make make) {
    for (const std::string& text : texts) {
        if (auto kind = make(text)) kinds.push_back(*std::move(kind));
    }
}

}  // namespace

bool is_valid_app_id(std::string_view id) {
    // Both the empty id and a 161-byte id fail; since bytes are checked one by one, any non-ASCII
    // UTF-8 byte also fails.
    if (id.empty() || id.size() > kMaxAppIdBytes) return false;
    return std::ranges::all_of(id, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_';
    });
}

std::vector<AppListing> scan_app_candidates(
    const std::map<std::string, mirn::settings_store::notification_policy::AppNotificationRule,
                   std::less<>>& per_app) {
    std::map<std::string, std::string, std::less<>> names;
    for (const auto& package : mirn::launcher::registry::list_installed()) {
        auto app = gui_package(package);
        if (!app || !is_valid_app_id(app->id)) continue;
        // `emplace` leaves an existing entry alone, so a later source cannot rename an id already
        // named.
        names.emplace(std::move(app->id), std::move(app->name));
    }
    for (const auto& entry : mirn::desktop_entry::cache::cached_scan()) {
        // The entry's app id is preferred over its entry id when it has one.
        const std::string& id = entry.app_id ? *entry.app_id : entry.entry_id;
        if (!is_valid_app_id(id)) continue;
        names.emplace(id, entry.name);
    }
    for (const auto& [id, rule] : per_app) {
        if (!is_valid_app_id(id)) continue;
        // Rules for apps that are not installed are still listed, named only from their id.
        names.emplace(id, mirn::launcher::registry::display_name_for_package_id(id));
    }
    std::vector<AppListing> apps;
    apps.reserve(names.size());
    for (auto& [id, name] : names) apps.push_back({id, std::move(name)});
    // The map is in id order; this re-sorts by name, breaking ties by id, so two apps both named
    // "Files" come out in id order.
    std::ranges::sort(apps, [](const AppListing& a, const AppListing& b) {
        return std::tie(a.name, a.id) < std::tie(b.name, b.id);
    });
    return apps;
}

std::vector<defaults::AppCandidate> launcher_app_candidates() {
    std::vector<defaults::AppCandidate> candidates;
    for (const auto& package : mirn::launcher::registry::list_installed()) {
        auto app = gui_package(package);
        if (!app) continue;
        std::vector<defaults::ResourceKind> kinds;
        add_kinds(kinds, app->manifest.extensions, defaults::ResourceKind::extension);
        add_kinds(kinds, app->manifest.mime_types, defaults::ResourceKind::mime);
        add_kinds(kinds, app->manifest.schemes, defaults::ResourceKind::scheme);
        // Sorting, then `unique` and `erase`, removes repeats, such as an extension listed twice
        // or given in two lists that map to the same kind.
        std::ranges::sort(kinds);
        kinds.erase(std::ranges::unique(kinds).begin(), kinds.end());
        candidates.push_back({std::move(app->id), std::move(app->name), std::move(kinds)});
    }
    // Stable, so packages with an equal name and id keep the registry's order.
    std::ranges::stable_sort(candidates, [](const auto& a, const auto& b) {
        return std::tie(a.name, a.id) < std::tie(b.name, b.id);
    });
    return candidates;
}

}  // namespace settings
