#include "app/pane_table.hpp"

#include <array>

#include "lib/view_builders.hpp"
#include "panes/about/about_pane.hpp"
#include "panes/external_accounts/accounts_catalogue.hpp"
#include "panes/external_accounts/accounts_pane.hpp"
#include "panes/agent_models/agent_models_catalogue.hpp"
#include "panes/agent_models/agent_models_pane.hpp"
#include "panes/accessibility/accessibility_catalogue.hpp"
#include "panes/accessibility/accessibility_pane.hpp"
#include "panes/appearance/appearance_catalogue.hpp"
#include "panes/appearance/appearance_pane.hpp"
#include "panes/bluetooth/bluetooth_catalogue.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"
#include "panes/devices_sync/device_mesh_catalogue.hpp"
#include "panes/devices_sync/device_mesh_pane.hpp"
#include "panes/displays/display_catalogue.hpp"
#include "panes/displays/display_pane.hpp"
#include "panes/keyboard_shortcuts/shortcut_pane.hpp"
#include "panes/keyboard_shortcuts/shortcuts_catalogue.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_catalogue.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"
#include "panes/network/network_catalogue.hpp"
#include "panes/network/network_pane.hpp"
#include "panes/notifications/notifications_catalogue.hpp"
#include "panes/notifications/notifications_pane.hpp"
#include "panes/default_apps/personal_apps_catalogue.hpp"
#include "panes/default_apps/personal_apps_pane.hpp"
#include "panes/power/power_catalogue.hpp"
#include "panes/power/power_pane.hpp"
#include "panes/printers/printers_catalogue.hpp"
#include "panes/printers/printers_pane.hpp"
#include "panes/permissions/privacy_pane.hpp"
#include "panes/region_formats/region_catalogue.hpp"
#include "panes/region_formats/region_pane.hpp"
#include "panes/sound/sound_catalogue.hpp"
#include "panes/sound/sound_pane.hpp"
#include "panes/storage/storage_catalogue.hpp"
#include "panes/storage/storage_pane.hpp"
#include "panes/time_date/time_date_catalogue.hpp"
#include "panes/time_date/time_date_pane.hpp"
#include "panes/updates/updates_catalogue.hpp"
#include "panes/updates/updates_pane.hpp"
#include "panes/users/users_catalogue.hpp"
#include "panes/users/users_pane.hpp"

namespace settings {
namespace {

constexpr double kAccountsMaxWidth = 1040.0;
constexpr double kRegionMaxWidth = 720.0;

constexpr std::array<std::string_view, 1> kNotificationItems = {"settings.notification-app:"};
constexpr std::array<std::string_view, 1> kDefaultAppItems = {"settings.default-app:"};
constexpr std::array<std::string_view, 2> kPrinterItems = {"settings.printer:",
                                                           "settings.print-job:"};
constexpr std::array<std::string_view, 1> kUserItems = {"settings.user:"};
constexpr std::array<std::string_view, 1> kAccountItems = {"settings.account:"};
constexpr std::array<std::string_view, 3> kAgentModelItems = {
    "settings.agent-model-recommendation:", "settings.agent-model:", "settings.agent-provider:"};
constexpr std::array<std::string_view, 1> kDisplayItems = {"settings.display-output:"};
constexpr std::array<std::string_view, 1> kInputSourceItems = {"settings.input-source:"};
constexpr std::array<std::string_view, 5> kSoundItems = {
    "settings.audio-output:", "settings.audio-input:", "settings.audio-playback:",
    "settings.audio-recording:", "settings.audio-device:"};
constexpr std::array<std::string_view, 1> kBluetoothItems = {"settings.bluetooth-device:"};
constexpr std::array<std::string_view, 1> kWorkspaceItems = {"settings.device-mesh-workspace:"};

// In sidebar order; `pane_row` relies on it.
const std::array<PaneRow, kSectionCount> kPaneTable = {{
    {.section = Section::Network,
     .make =
         [](const PaneInputs& in) {
             return panes::network::make_network_pane(in.operation_requests, in.operation_status);
         },
     .catalogue = panes::network::network_catalogue},
    {.section = Section::Bluetooth,
     .make =
         [](const PaneInputs& in) {
             return panes::bluetooth::make_bluetooth_pane(in.operation_requests,
                                                          in.operation_status);
         },
     .item_prefixes = kBluetoothItems,
     .catalogue = panes::bluetooth::bluetooth_catalogue},
    {.section = Section::DevicesSync,
     .make =
         [](const PaneInputs& in) {
             return panes::devices_sync::make_device_mesh_pane(in.device_mesh_requests,
                                                               in.operation_status);
         },
     .item_prefixes = kWorkspaceItems,
     .preference_id = "devices-sync",
     .catalogue = panes::devices_sync::device_mesh_catalogue},
    {.section = Section::Sound,
     .make = [](const PaneInputs& in) -> toolkit::WidgetBox {
         return panes::sound::SoundPane::create(in.operation_requests, in.operation_status);
     },
     .item_prefixes = kSoundItems,
     .catalogue = panes::sound::sound_catalogue},
    {.section = Section::Displays,
     .make = [](const PaneInputs& in) -> toolkit::WidgetBox {
         return panes::displays::DisplaysPane::create(in.operation_requests, in.operation_status);
     },
     .item_prefixes = kDisplayItems,
     .catalogue = panes::displays::displays_catalogue},
    {.section = Section::MouseKeyboard,
     .make =
         [](const PaneInputs& in) {
             return panes::mouse_keyboard::MouseKeyboardPane::create(in.operation_status);
         },
     .item_prefixes = kInputSourceItems,
     .preference_id = panes::mouse_keyboard::kMouseKeyboardPreferenceId,
     .catalogue = panes::mouse_keyboard::mouse_keyboard_catalogue},
    {.section = Section::KeyboardShortcuts,
     .make =
         [](const PaneInputs&) {
             return panes::keyboard_shortcuts::KeyboardShortcutsPane::boxed();
         },
     .preference_id = panes::keyboard_shortcuts::kShortcutPreferenceId,
     .catalogue = panes::keyboard_shortcuts::keyboard_shortcuts_catalogue},
    {.section = Section::Printers,
     .make =
         [](const PaneInputs& in) {
             return panes::printers::make_printers_pane(in.operation_requests,
                                                        in.operation_status);
         },
     .item_prefixes = kPrinterItems,
     .catalogue = panes::printers::printers_catalogue},
    {.section = Section::Appearance,
     .make = [](const PaneInputs&) { return panes::appearance::make_appearance_pane(); },
     .preference_id = "appearance",
     .catalogue = panes::appearance::appearance_catalogue},
    {.section = Section::Accessibility,
     .make = [](const PaneInputs&) { return panes::accessibility::make_accessibility_pane(); },
     .preference_id = "accessibility",
     .catalogue = panes::accessibility::accessibility_catalogue},
    {.section = Section::Notifications,
     .make = [](const PaneInputs&) { return panes::notifications::make_notifications_pane(); },
     .item_prefixes = kNotificationItems,
     .catalogue = panes::notifications::notifications_catalogue},
    {.section = Section::DefaultApps,
     .make = [](const PaneInputs&) { return panes::default_apps::make_personal_apps_pane(); },
     .item_prefixes = kDefaultAppItems,
     .preference_id = "personal-apps",
     .catalogue = panes::default_apps::personal_apps_catalogue},
    {.section = Section::Storage,
     .make =
         [](const PaneInputs& in) {
             return panes::storage::make_storage_pane(in.operation_requests, in.operation_status);
         },
     .catalogue = panes::storage::storage_catalogue},
    {.section = Section::Power,
     .make = [](const PaneInputs& in) -> toolkit::WidgetBox {
         return panes::power::PowerPane::create(in.operation_requests, in.operation_status);
     },
     .preference_id = "power",
     .catalogue = panes::power::power_catalogue},
    {.section = Section::TimeDate,
     .make = [](const PaneInputs&) { return panes::time_date::TimeDatePane::boxed(); },
     .preference_id = panes::time_date::kTimeDatePreferenceId,
     .catalogue = panes::time_date::time_date_catalogue},
    {.section = Section::Users,
     .make =
         [](const PaneInputs& in) {
             return panes::users::make_users_pane(in.operation_requests, in.operation_status);
         },
     .item_prefixes = kUserItems,
     .catalogue = panes::users::users_catalogue},
    {.section = Section::RegionFormats,
     .make =
         [](const PaneInputs& in) {
             return panes::region_formats::RegionFormatsPane::boxed(in.region_width);
         },
     .preference_id = panes::region_formats::kRegionPreferenceId,
     .max_width = kRegionMaxWidth,
     .catalogue = panes::region_formats::region_catalogue},
    {.section = Section::ExternalAccounts,
     .make =
         [](const PaneInputs& in) {
             return panes::external_accounts::make_accounts_pane(in.accounts_dir, in.prober,
                                                                 in.account_requests);
         },
     .item_prefixes = kAccountItems,
     .max_width = kAccountsMaxWidth,
     .catalogue = panes::external_accounts::accounts_catalogue},
    {.section = Section::AgentModels,
     .make =
         [](const PaneInputs& in) {
             return panes::agent_models::make_agent_models_pane(
                 in.operation_requests, in.operation_status, in.provider_notices);
         },
     .item_prefixes = kAgentModelItems,
     .catalogue = panes::agent_models::agent_models_catalogue},
    {.section = Section::Permissions,
     .make = [](const PaneInputs&) { return panes::permissions::make_privacy_pane(); }},
    {.section = Section::Updates,
     .make =
         [](const PaneInputs& in) {
             return panes::updates::make_updates_pane(in.operation_requests, in.operation_status);
         },
     .catalogue = panes::updates::updates_catalogue},
    {.section = Section::About,
     .make = [](const PaneInputs&) { return panes::about::make_about_pane(); }},
}};

}  // namespace

std::span<const PaneRow> pane_table() { return kPaneTable; }

const PaneRow& pane_row(Section section) {
    for (const PaneRow& row : kPaneTable) {
        if (row.section == section) return row;
    }
    return kPaneTable.front();
}

toolkit::WidgetBox make_section_pane(Section section, const PaneInputs& inputs) {
    const PaneRow& row = pane_row(section);
    if (row.make == nullptr) return hint_text(kSectionUnavailable);
    return row.make(inputs);
}

actions::SectionCatalogue section_catalogue(Section section) { return pane_row(section).catalogue; }

}  // namespace settings
