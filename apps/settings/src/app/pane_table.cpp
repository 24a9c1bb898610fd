/*
 * Keeps one constant row per section and answers from it which pane to build, which catalogue and
 * listing a section has, and which operation types its pane owns. Each lookup by section goes
 * through pane_row, a scan of the rows in order. start_catalogue_listings and pane_operations walk
 * every row in table order. pane_operations builds its flat list once and hands out views of that
 * same storage from then on.
 */
#include "app/pane_table.hpp"

#include <array>
#include <vector>

#include "panes/about/about_pane.hpp"
#include "panes/accessibility/accessibility_catalogue.hpp"
#include "panes/accessibility/accessibility_pane.hpp"
#include "panes/agent_models/agent_models_catalogue.hpp"
#include "panes/agent_models/agent_models_pane.hpp"
#include "panes/appearance/appearance_catalogue.hpp"
#include "panes/appearance/appearance_pane.hpp"
#include "panes/bluetooth/bluetooth_catalogue.hpp"
#include "panes/bluetooth/bluetooth_checks.hpp"
#include "panes/bluetooth/bluetooth_listing.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"
#include "panes/default_apps/personal_apps_catalogue.hpp"
#include "panes/default_apps/personal_apps_pane.hpp"
#include "panes/devices_sync/device_mesh_catalogue.hpp"
#include "panes/devices_sync/device_mesh_pane.hpp"
#include "panes/displays/display_catalogue.hpp"
#include "panes/displays/display_checks.hpp"
#include "panes/displays/display_pane.hpp"
#include "panes/displays/display_snapshot_listing.hpp"
#include "panes/external_accounts/accounts_catalogue.hpp"
#include "panes/external_accounts/accounts_pane.hpp"
#include "panes/keyboard_shortcuts/shortcut_pane.hpp"
#include "panes/keyboard_shortcuts/shortcuts_catalogue.hpp"
#include "panes/mouse_keyboard/input_operations.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_catalogue.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"
#include "panes/network/network_catalogue.hpp"
#include "panes/network/network_checks.hpp"
#include "panes/network/network_pane.hpp"
#include "panes/network/wired_listing.hpp"
#include "panes/notifications/notifications_catalogue.hpp"
#include "panes/notifications/notifications_pane.hpp"
#include "panes/permissions/privacy_pane.hpp"
#include "panes/power/power_catalogue.hpp"
#include "panes/power/power_checks.hpp"
#include "panes/power/power_listing.hpp"
#include "panes/power/power_pane.hpp"
#include "panes/printers/printer_checks.hpp"
#include "panes/printers/printer_listing.hpp"
#include "panes/printers/printers_catalogue.hpp"
#include "panes/printers/printers_pane.hpp"
#include "panes/region_formats/region_catalogue.hpp"
#include "panes/region_formats/region_pane.hpp"
#include "panes/sound/audio_checks.hpp"
#include "panes/sound/audio_graph_listing.hpp"
#include "panes/sound/sound_catalogue.hpp"
#include "panes/sound/sound_pane.hpp"
#include "panes/storage/storage_catalogue.hpp"
#include "panes/storage/storage_pane.hpp"
#include "panes/time_date/time_date_catalogue.hpp"
#include "panes/time_date/time_date_operations.hpp"
#include "panes/time_date/time_date_pane.hpp"
#include "panes/updates/update_checks.hpp"
#include "panes/updates/updates_catalogue.hpp"
#include "panes/updates/updates_pane.hpp"
#include "panes/users/user_listing.hpp"
#include "panes/users/users_catalogue.hpp"
#include "panes/users/users_pane.hpp"
#include "view_builders/view_builders.hpp"

namespace settings {
namespace {

// Caps in layout points for the only two rows that set max_width. section_content wraps those
// pages in a full-width container limited to this value; every other section fills the content
// area.
constexpr double kAccountsMaxWidth = 1040.0;
constexpr double kRegionMaxWidth = 720.0;

// Item resource id prefixes, one array per section that lists items. Each prefix ends with a colon
// so that the prefix of one kind never claims the ids of another.
constexpr std::array<std::string_view, 1> kNotificationItems = {"settings.notification-app:"};
constexpr std::array<std::string_view, 1> kDefaultAppItems = {"settings.default-app:"};
// Printers answer for two kinds of item: the printers themselves and their print jobs.
constexpr std::array<std::string_view, 2> kPrinterItems = {"settings.printer:",
                                                           "settings.print-job:"};
constexpr std::array<std::string_view, 1> kUserItems = {"settings.user:"};
constexpr std::array<std::string_view, 1> kAccountItems = {"settings.account:"};
// Without the colons, "settings.agent-model" would also begin
// "settings.agent-model-recommendation:" and claim that id; with them the three prefixes stay
// apart.
constexpr std::array<std::string_view, 3> kAgentModelItems = {
    "settings.agent-model-recommendation:", "settings.agent-model:", "settings.agent-provider:"};
constexpr std::array<std::string_view, 1> kDisplayItems = {"settings.display-output:"};
constexpr std::array<std::string_view, 1> kInputSourceItems = {"settings.input-source:"};
// An audio device's item is listed and invoked but no deep link leads to it.
constexpr std::array<std::string_view, 4> kSoundItems = {
    "settings.audio-output:", "settings.audio-input:", "settings.audio-playback:",
    "settings.audio-recording:"};
constexpr std::array<std::string_view, 1> kBluetoothItems = {"settings.bluetooth-device:"};
// The rows below hold these arrays through std::span, which only views them. The arrays are
// namespace-scope constants, so the views stay valid for the whole run.
constexpr std::array<std::string_view, 1> kWorkspaceItems = {"settings.device-mesh-workspace:"};

// In sidebar order; `pane_row` relies on it.
const std::array<PaneRow, kSectionCount> kPaneTable = {{
    {.section = Section::Network,
     .make = panes::network::make_pane,
     .catalogue = panes::network::network_catalogue,
     .start_listing = panes::network::start_wired_listing,
     .operations = network_owned_operations},
    {.section = Section::Bluetooth,
     .make = panes::bluetooth::make_pane,
     .item_prefixes = kBluetoothItems,
     .catalogue = panes::bluetooth::bluetooth_catalogue,
     .start_listing = panes::bluetooth::start_bluetooth_listing,
     .operations = bluetooth_owned_operations},
    {.section = Section::DevicesSync,
     .make = panes::devices_sync::make_pane,
     .item_prefixes = kWorkspaceItems,
     .catalogue = panes::devices_sync::device_mesh_catalogue,
     .operations = one_operation<actions::DeviceMeshOperation>},
    {.section = Section::Sound,
     .make = panes::sound::make_pane,
     .item_prefixes = kSoundItems,
     .catalogue = panes::sound::sound_catalogue,
     .start_listing = panes::sound::start_audio_graph_listing,
     .operations = sound_owned_operations},
    {.section = Section::Displays,
     .make = panes::displays::make_pane,
     .item_prefixes = kDisplayItems,
     .catalogue = panes::displays::displays_catalogue,
     .start_listing = panes::displays::start_display_snapshot_listing,
     .operations = displays_owned_operations},
    {.section = Section::MouseKeyboard,
     .make = panes::mouse_keyboard::make_pane,
     .item_prefixes = kInputSourceItems,
     .catalogue = panes::mouse_keyboard::mouse_keyboard_catalogue,
     .operations = mouse_keyboard_owned_operations},
    {.section = Section::KeyboardShortcuts,
     .make = panes::keyboard_shortcuts::make_pane,
     .catalogue = panes::keyboard_shortcuts::keyboard_shortcuts_catalogue},
    {.section = Section::Printers,
     .make = panes::printers::make_pane,
     .item_prefixes = kPrinterItems,
     .catalogue = panes::printers::printers_catalogue,
     .start_listing = panes::printers::start_printer_listing,
     .operations = printers_owned_operations},
    {.section = Section::Appearance,
     .make = panes::appearance::make_pane,
     .catalogue = panes::appearance::appearance_catalogue},
    {.section = Section::Accessibility,
     .make = panes::accessibility::make_pane,
     .catalogue = panes::accessibility::accessibility_catalogue},
    {.section = Section::Notifications,
     .make = panes::notifications::make_pane,
     .item_prefixes = kNotificationItems,
     .catalogue = panes::notifications::notifications_catalogue},
    {.section = Section::DefaultApps,
     .make = panes::default_apps::make_pane,
     .item_prefixes = kDefaultAppItems,
     .catalogue = panes::default_apps::personal_apps_catalogue},
    {.section = Section::Storage,
     .make = panes::storage::make_pane,
     .catalogue = panes::storage::storage_catalogue,
     .operations = one_operation<actions::StorageOperation>},
    {.section = Section::Power,
     .make = panes::power::make_pane,
     .catalogue = panes::power::power_catalogue,
     .start_listing = panes::power::start_charge_cap_listing,
     .operations = power_owned_operations},
    {.section = Section::TimeDate,
     .make = panes::time_date::make_pane,
     .catalogue = panes::time_date::time_date_catalogue,
     .operations = time_date_owned_operations},
    {.section = Section::Users,
     .make = panes::users::make_pane,
     .item_prefixes = kUserItems,
     .catalogue = panes::users::users_catalogue,
     .start_listing = panes::users::start_user_listing,
     .operations = one_operation<actions::UserOperation>},
    {.section = Section::RegionFormats,
     .make = panes::region_formats::make_pane,
     .max_width = kRegionMaxWidth,
     .catalogue = panes::region_formats::region_catalogue},
    {.section = Section::ExternalAccounts,
     .make = panes::external_accounts::make_pane,
     .item_prefixes = kAccountItems,
     .max_width = kAccountsMaxWidth,
     .catalogue = panes::external_accounts::accounts_catalogue},
    {.section = Section::AgentModels,
     .make = panes::agent_models::make_pane,
     .item_prefixes = kAgentModelItems,
     .catalogue = panes::agent_models::agent_models_catalogue,
     .operations = one_operation<actions::AgentModelOperation>},
    {.section = Section::Permissions, .make = panes::permissions::make_pane},
    {.section = Section::Updates,
     .make = panes::updates::make_pane,
     .catalogue = panes::updates::updates_catalogue,
     .operations = updates_owned_operations},
    {.section = Section::About, .make = panes::about::make_pane},
}};

}  // namespace

// Rows that leave a field out keep PaneRow's defaults. Permissions and About name only their
// constructor, so they have no prefixes, catalogue, listing or operations. The span views the
// static array and stays valid for the program's life.
std::span<const PaneRow> pane_table() { return kPaneTable; }

// Scans the rows in order for the section. A section with no row gets the first row, Network's, so
// every call returns some row to read.
const PaneRow& pane_row(Section section) {
    for (const PaneRow& row : kPaneTable) {
        if (row.section == section) return row;
    }
    return kPaneTable.front();
}

// A row without a constructor yields the unavailable line as hint text. Otherwise the row's
// constructor builds a fresh widget from the inputs at every call.
mirn::toolkit::WidgetBox make_section_pane(Section section, const PaneInputs& inputs) {
    const PaneRow& row = pane_row(section);
    if (row.make == nullptr) return hint_text(kSectionUnavailable);
    return row.make(inputs);
}

// Calls each row's listing starter in table order. Seven rows have one: Network, Bluetooth, Sound,
// Displays, Printers, Power and Users. Each call of this function calls every starter again.
void start_catalogue_listings() {
    for (const PaneRow& row : kPaneTable) {
        if (row.start_listing != nullptr) row.start_listing();
    }
}

// A null catalogue, as Permissions and About have, means the section offers only "open".
actions::SectionCatalogue section_catalogue(Section section) { return pane_row(section).catalogue; }

// Built on the first call into a function-local static, whose initialization C++ runs exactly once
// even with concurrent callers. Each later call returns a span over that same vector.
std::span<const OwnedOperation> pane_operations() {
    static const std::vector<OwnedOperation> owned = [] {
        std::vector<OwnedOperation> all;
        for (const PaneRow& row : kPaneTable) {
            // Rows without operations add nothing: KeyboardShortcuts, Appearance, Accessibility,
            // Notifications, DefaultApps, RegionFormats, ExternalAccounts, Permissions and About.
            if (row.operations == nullptr) continue;
            for (const PaneOperation& operation : row.operations()) {
                // Each operation is paired with its row's section, ordered first by table row and
                // then as the row's own list gives them.
                all.push_back({row.section, operation});
            }
        }
        return all;
    }();
    return owned;
}

}  // namespace settings
