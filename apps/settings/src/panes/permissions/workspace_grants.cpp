/*
 * Turns the workspace access state into the privacy page's grouped list of application grants.
 * workspace_grants walks each workspace's capability overrides and passes each to grant_entry,
 * which keeps only grants to app principals; entry_for then maps the override's scope to a
 * category, label and detail text. Entries are bucketed by app id in first-seen order, keeping
 * record order inside each app, and the apps are then sorted by id. Workspaces with no shown grant
 * are dropped. workspace_title and grants_summary format the page's headings from that result.
 */
#include "panes/permissions/workspace_grants.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace settings::panes::permissions {
namespace {

namespace caps = mirn::collab_types::caps;

// Write and Admin both count as write access; every other verb shows as read-only.
std::string_view access_of(caps::Verb verb) {
    return verb == caps::Verb::Write || verb == caps::Verb::Admin ? "read & write" : "read-only";
}

// The label is picked by the alternative's position in caps::Expiry, not by its type, so
// reordering that variant silently changes every label; any index past 2 reads as "Once".
std::string_view expiry_label(const caps::Expiry& expiry) {
    // An "AtUnix" grant reads as temporary whether or not its time has passed.
    switch (expiry.index()) {
        case 0:
            return "Always";
        case 1:
            return "Temporary";
        case 2:
            return "Until log out";
        default:
            return "Once";
    }
}

struct DeviceCategory {
    std::string_view device_class;
    GrantCategory category;
    std::string_view label;
    std::string_view detail;
};

// A Device scope is shown only when its class matches one of these rows exactly (case-sensitive
// string compare); any other device class yields no entry.
constexpr DeviceCategory kDevices[] = {
    {"camera", GrantCategory::camera, "Camera", "Capture video"},
    {"microphone", GrantCategory::microphone, "Microphone", "Capture audio"},
    {"screencast", GrantCategory::screen_sharing, "Screen sharing", "Stream this workspace"},
    {"remote-desktop", GrantCategory::remote_control, "Remote control",
     "Inject pointer & keyboard"},
};

// The expiry label is filled in before the scope is known; when no category matches, the whole
// entry is discarded with nullopt. Example: FsPath "/home/a/Docs" with Verb::Write gives detail
// "/home/a/Docs  ·  read & write", and NetHost "*" gives "Any host".
std::optional<GrantEntry> entry_for(const caps::CapOverride& override) {
    GrantEntry entry;
    entry.expiry_label = expiry_label(override.expiry);
    if (const auto* path = std::get_if<caps::scope::FsPath>(&override.scope)) {
        entry.category = GrantCategory::files;
        entry.category_label = "Files";
        entry.detail = fmt::format("{}  ·  {}", path->path, access_of(override.verb));
        return entry;
    }
    if (const auto* host = std::get_if<caps::scope::NetHost>(&override.scope)) {
        entry.category = GrantCategory::network;
        entry.category_label = "Network";
        entry.detail = host->host == "*" ? std::string("Any host") : host->host;
        return entry;
    }
    if (const auto* device = std::get_if<caps::scope::Device>(&override.scope)) {
        for (const DeviceCategory& known : kDevices) {
            if (device->device_class != known.device_class) continue;
            entry.category = known.category;
            entry.category_label = known.label;
            entry.detail = known.detail;
            return entry;
        }
    }
    return std::nullopt;
}

// The six ASCII white-space characters, tested directly so the result depends neither on the
// locale nor on whether char is signed.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Three filters in order: the subject must be a Principal, the effect must be Grant (restrictions
// are dropped), and the principal must be an App; only then is the scope mapped.
std::optional<std::pair<std::string, GrantEntry>> grant_entry(const caps::CapOverride& override) {
    const auto* holder = std::get_if<caps::subject::Principal>(&override.subject);
    if (holder == nullptr || override.effect != caps::Effect::Grant) return std::nullopt;
    const auto* app = std::get_if<caps::principal::App>(&holder->principal);
    if (app == nullptr) return std::nullopt;
    auto entry = entry_for(override);
    if (!entry) return std::nullopt;
    return std::pair(app->id, std::move(*entry));
}

std::optional<std::vector<WorkspaceGrants>> workspace_grants(
    const mirn::collab_types::AccessState& state) {
    const auto* tree = std::get_if<mirn::collab_types::TreeView>(&state);
    if (tree == nullptr) return std::nullopt;
    std::vector<WorkspaceGrants> shown;
    for (const mirn::collab_types::WsView& workspace : tree->workspaces) {
        WorkspaceGrants grants{workspace.name, {}};
        for (const caps::CapOverride& override : workspace.capabilities) {
            auto entry = grant_entry(override);
            if (!entry) continue;
            // Linear search over the apps seen so far in this workspace, so apps stay in
            // first-seen order until the sort below.
            auto app = std::find_if(grants.apps.begin(), grants.apps.end(),
                                    [&](const AppGrants& a) { return a.app_id == entry->first; });
            if (app == grants.apps.end()) {
                grants.apps.push_back(AppGrants{entry->first, {}});
                // push_back may reallocate, so the iterator is re-pointed at the element just
                // appended rather than reused.
                app = grants.apps.end() - 1;
            }
            app->grants.push_back(std::move(entry->second));
        }
        // Workspaces whose overrides produced no shown entry are left out of the result entirely.
        if (grants.apps.empty()) continue;
        // Each app id appears once per workspace after grouping, so this gives ascending byte-wise
        // order of app ids.
        std::stable_sort(grants.apps.begin(), grants.apps.end(),
                         [](const AppGrants& a, const AppGrants& b) { return a.app_id < b.app_id; });
        shown.push_back(std::move(grants));
    }
    // An empty vector means a parsed tree with nothing to show, unlike nullopt, which means the
    // state was not a TreeView.
    return shown;
}

std::string workspace_title(std::string_view name) {
    // all_of over an empty range is true, so the empty name also falls back to "Workspace".
    if (std::all_of(name.begin(), name.end(), is_blank)) return "Workspace";
    return std::string(name);
}

std::string grants_summary(const std::vector<WorkspaceGrants>& workspaces) {
    std::size_t grants = 0;
    for (const WorkspaceGrants& workspace : workspaces) {
        for (const AppGrants& app : workspace.apps) grants += app.grants.size();
    }
    // Example: 1 grant in 2 workspaces gives "1 grant across 2 workspaces"; an empty list gives "0
    // grants across 0 workspaces".
    return fmt::format("{} grant{} across {} workspace{}", grants, grants == 1 ? "" : "s",
                       workspaces.size(), workspaces.size() == 1 ? "" : "s");
}

}  // namespace settings::panes::permissions
