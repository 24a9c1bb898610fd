#include "app/pane_table.hpp"

#include <array>

#include "lib/view_builders.hpp"
#include "panes/printers/printers_catalogue.hpp"
#include "panes/printers/printers_pane.hpp"

namespace settings {
namespace {

constexpr double kAccountsMaxWidth = 1040.0;
constexpr double kRegionMaxWidth = 720.0;

using Prefixes = std::span<const std::string_view>;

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
    {Section::Network},
    {Section::Bluetooth, nullptr, Prefixes(kBluetoothItems)},
    {Section::DevicesSync, nullptr, Prefixes(kWorkspaceItems), "devices-sync"},
    {Section::Sound, nullptr, Prefixes(kSoundItems)},
    {Section::Displays, nullptr, Prefixes(kDisplayItems)},
    {Section::MouseKeyboard, nullptr, Prefixes(kInputSourceItems), "input"},
    {Section::KeyboardShortcuts, nullptr, {}, "keyboard-shortcuts"},
    {Section::Printers,
     [](const PaneInputs& in) -> toolkit::WidgetBox {
         namespace printers = panes::printers;
         auto pane = std::make_unique<printers::PrintersPane>(
             std::make_shared<printers::LivePrinterBackend>());
         if (in.operation_requests) pane->with_operation_requests(*in.operation_requests);
         if (in.operation_status) pane->with_operation_status(*in.operation_status);
         return pane;
     },
     Prefixes(kPrinterItems), std::nullopt, std::nullopt, panes::printers::printers_catalogue},
    {Section::Appearance, nullptr, {}, "appearance"},
    {Section::Accessibility, nullptr, {}, "accessibility"},
    {Section::Notifications, nullptr, Prefixes(kNotificationItems)},
    {Section::DefaultApps, nullptr, Prefixes(kDefaultAppItems), "personal-apps"},
    {Section::Storage},
    {Section::Power, nullptr, {}, "power"},
    {Section::TimeDate, nullptr, {}, "time-date"},
    {Section::Users, nullptr, Prefixes(kUserItems)},
    {Section::RegionFormats, nullptr, {}, "region", kRegionMaxWidth},
    {Section::ExternalAccounts, nullptr, Prefixes(kAccountItems), std::nullopt, kAccountsMaxWidth},
    {Section::AgentModels, nullptr, Prefixes(kAgentModelItems)},
    {Section::Permissions},
    {Section::Updates},
    {Section::About},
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
