#include "app/deep_links.hpp"

#include <array>
#include <utility>

#include "actions/resource_tree.hpp"
#include "lib/preferences.hpp"

namespace settings {
namespace {

struct Route {
    std::string_view prefix;
    Section section;
};

// Tested in this order; the first prefix the id starts with decides.
constexpr std::array<Route, 18> kItemRoutes = {{
    {"settings.default-app:", Section::DefaultApps},
    {"settings.account:", Section::ExternalAccounts},
    {"settings.notification-app:", Section::Notifications},
    {"settings.audio-output:", Section::Sound},
    {"settings.audio-input:", Section::Sound},
    {"settings.audio-playback:", Section::Sound},
    {"settings.audio-recording:", Section::Sound},
    {"settings.audio-device:", Section::Sound},
    {"settings.display-output:", Section::Displays},
    {"settings.input-source:", Section::MouseKeyboard},
    {"settings.bluetooth-device:", Section::Bluetooth},
    {"settings.printer:", Section::Printers},
    {"settings.print-job:", Section::Printers},
    {"settings.user:", Section::Users},
    {"settings.device-mesh-workspace:", Section::DevicesSync},
    {"settings.agent-model-recommendation:", Section::AgentModels},
    {"settings.agent-model:", Section::AgentModels},
    {"settings.agent-provider:", Section::AgentModels},
}};

struct PaneRoute {
    std::string_view pane_id;
    Section section;
};

// The panes that offer a preference context, by the pane id they give it.
constexpr std::array<PaneRoute, 9> kPreferencePanes = {{
    {"appearance", Section::Appearance},
    {"accessibility", Section::Accessibility},
    {"personal-apps", Section::DefaultApps},
    {"keyboard-shortcuts", Section::KeyboardShortcuts},
    {"power", Section::Power},
    {"region", Section::RegionFormats},
    {"devices-sync", Section::DevicesSync},
    {"input", Section::MouseKeyboard},
    {"time-date", Section::TimeDate},
}};

}  // namespace

std::optional<Section> section_for_preference_pane(std::string_view pane_id) {
    for (const PaneRoute& route : kPreferencePanes) {
        if (route.pane_id == pane_id) return route.section;
    }
    return std::nullopt;
}

std::optional<Section> section_for_resource_id(std::string_view id) {
    for (Section section : kSidebarOrder) {
        if (id == section_resource_id(section)) return section;
    }
    for (const Route& route : kItemRoutes) {
        if (id.starts_with(route.prefix)) return route.section;
    }
    if (id.starts_with(kPreferencePrefix)) {
        return section_for_preference_pane(id.substr(kPreferencePrefix.size()));
    }
    return std::nullopt;
}

std::optional<mirn::actions::Resource> resolve_deep_link(
    std::string_view id, const mirn::collab::Document& document,
    std::span<const ::accounts::Account> accounts) {
    if (id == actions::root_resource_id) return actions::open_only_root();
    const std::optional<Section> section = section_for_resource_id(id);
    if (!section) return std::nullopt;
    const Preferences prefs = load_preferences();
    mirn::actions::Resource resource =
        actions::section_resource(*section, document, prefs, accounts);
    // A preference context stands for its pane's section as a whole.
    if (id.starts_with(kPreferencePrefix)) return resource;
    return mirn::actions::find_resource(std::move(resource), id);
}

}  // namespace settings
