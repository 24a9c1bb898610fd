/*
 * Checks the pane table that ties each sidebar section to its pane factory, its item-id prefixes
 * and the device-local commands its pane owns. The first test walks the table against
 * kSidebarOrder and checks every prefix against every other. The second builds each section whose
 * row has no factory and reads the line it shows. The third tallies pane_operations against a
 * fixed owner map and kServedOperationNames. The fourth builds each named pane from its row's
 * factory and reads the names it reports.
 */
#include "app/pane_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "commands/served_commands.hpp"
#include "support/pane_fixture.hpp"

namespace settings {
namespace {

// Deep links and the resource tree read the table in row order; rows must stay in sidebar order,
// and an item id must never be claimed by two prefixes.
TEST(PaneTable, HasOneRowPerSectionInSidebarOrderAndNoOverlappingPrefixes) {
    const auto table = pane_table();
    ASSERT_EQ(table.size(), kSidebarOrder.size());
    std::vector<std::string_view> prefixes;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].section, kSidebarOrder[i]) << i;
        // Passes only if `table` and pane_row refer to the same rows rather than a copy of them,
        // so a lookup by section lands on the row the loop is reading.
        EXPECT_EQ(&pane_row(kSidebarOrder[i]), &table[i]);
        for (std::string_view prefix : table[i].item_prefixes) {
            // The trailing colon keeps one prefix from being the start of another merely by
            // sharing letters: "net:" is not the start of "network:", since ':' differs from 'w'.
            EXPECT_TRUE(prefix.ends_with(':')) << prefix;
            prefixes.push_back(prefix);
        }
    }
    // Every ordered pair is tried, so both "net:" before "net:wifi:" and the reverse are checked.
    // Identical strings are skipped, because every prefix trivially starts with itself.
    for (std::string_view a : prefixes) {
        for (std::string_view b : prefixes) {
            if (a == b) continue;
            EXPECT_FALSE(b.starts_with(a)) << a << " is the start of " << b;
        }
    }
}

TEST(PaneTable, ASectionWithoutItsPaneShowsTheUnavailableLine) {
    const PaneInputs inputs;
    for (const PaneRow& row : pane_table()) {
        // Rows with a factory are left out; only factory-less rows must fall back to the
        // unavailable line.
        if (row.make != nullptr) continue;
        const mirn::toolkit::WidgetBox shown = make_section_pane(row.section, inputs);
        // A null box would make the accessibility read below dereference nothing, so this stops
        // the loop first.
        ASSERT_NE(shown, nullptr);
        const auto node = shown->accessibility();
        ASSERT_TRUE(node.has_value()) << section_id(row.section);
        EXPECT_EQ(node->label, kSectionUnavailable);
    }
}

// The executor finds a command only through the rows: each device-local command must be owned by
// exactly one pane, the one whose section it changes, and nothing else may be listed.
TEST(PaneTable, EachDeviceLocalCommandHasOneOwningPane) {
    const std::map<std::string_view, Section> owners = {
        {"settings.update-operation", Section::Updates},
        {"settings.keyboard-source-operation", Section::MouseKeyboard},
        {"settings.input-operation", Section::MouseKeyboard},
        {"settings.time-date-operation", Section::TimeDate},
        {"settings.power-operation", Section::Power},
        {"settings.network-operation", Section::Network},
        {"settings.bluetooth-operation", Section::Bluetooth},
        {"settings.storage-operation", Section::Storage},
        {"settings.audio-operation", Section::Sound},
        {"settings.display-operation", Section::Displays},
        {"settings.printer-operation", Section::Printers},
        {"settings.user-operation", Section::Users},
        {"settings.agent-model-operation", Section::AgentModels},
        {"settings.device-mesh-operation", Section::DevicesSync},
    };
    // Counts how often each command appears across all panes; operator[] starts an unseen command
    // at 0.
    std::map<std::string_view, int> listed;
    for (const OwnedOperation& owned : pane_operations()) {
        ++listed[owned.operation.command];
        ASSERT_NE(owned.operation.run, nullptr) << owned.operation.command;
        auto owner = owners.find(owned.operation.command);
        // Stops the test at the first command missing from the owner map, since `owner` would be
        // end() for the check below.
        ASSERT_NE(owner, owners.end()) << owned.operation.command << " is not device-local";
        EXPECT_EQ(owned.section, owner->second) << owned.operation.command;
    }
    for (const auto& [command, section] : owners) {
        // Reading listed[command] inserts 0 for a command no pane lists, so a missing command
        // fails as 0 and a doubly listed one as 2.
        EXPECT_EQ(listed[command], 1) << command;
        EXPECT_TRUE(is_device_local_command(command)) << command;
    }
    // Ties the map to the served names in both directions: a served name counts as device-local
    // exactly when the map lists it.
    for (std::string_view name : kServedOperationNames) {
        EXPECT_EQ(is_device_local_command(name), owners.contains(name)) << name;
    }
}

// Tools that walk the window tell the pages apart by these names; they are part of the
// program's outside contract, whatever its folders are called.
TEST(PaneTable, EachPaneAnswersItsOwnIdentity) {
    struct Case {
        Section section;
        std::string_view type_name;
        std::string_view widget_name;
    };
    const Case cases[] = {
        {Section::Network, "settings::panes::network::NetworkPane", "NetworkPane"},
        {Section::Bluetooth, "settings::panes::bluetooth::BluetoothPane", "BluetoothPane"},
        {Section::DevicesSync, "settings::panes::device_mesh::DeviceMeshPane", "DeviceMeshPane"},
        {Section::Printers, "settings::panes::printers::PrintersPane", "PrintersPane"},
        {Section::ExternalAccounts, "settings::panes::accounts::AccountsPane", "AccountsPane"},
        {Section::Users, "settings::panes::users::UsersPane", "UsersPane"},
        {Section::AgentModels, "settings::panes::agent_models::AgentModelsPane",
         "AgentModelsPane"},
        {Section::Displays, "settings::panes::display::DisplayPane", "DisplayPane"},
        {Section::MouseKeyboard, "settings::panes::mouse_keyboard::MouseKeyboardPane",
         "MouseKeyboardPane"},
        {Section::KeyboardShortcuts, "settings::panes::keyboard_shortcuts::ShortcutPane",
         "ShortcutPane"},
        {Section::Appearance, "settings::panes::appearance::AppearancePane", "AppearancePane"},
        {Section::Accessibility, "settings::panes::accessibility::AccessibilityPane",
         "AccessibilityPane"},
        {Section::Notifications, "settings::panes::notifications::NotificationsPane",
         "NotificationsPane"},
        {Section::DefaultApps, "settings::panes::personal_apps::PersonalAppsPane",
         "PersonalAppsPane"},
        {Section::Sound, "settings::panes::audio::AudioPane", "AudioPane"},
        {Section::Power, "settings::panes::power::PowerPane", "PowerPane"},
        {Section::Updates, "settings::panes::updates::UpdatesPane", "UpdatesPane"},
        {Section::Storage, "settings::panes::storage::StoragePane", "StoragePane"},
        {Section::TimeDate, "settings::panes::time_date::TimeDatePane", "TimeDatePane"},
        {Section::RegionFormats, "settings::panes::region::RegionPane", "RegionPane"},
    };
    // SCOPED_TRACE tags each failure with the section's id, since every case runs the same two
    // checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(section_id(c.section));
        // The fixture is built from the row's own factory, so a row wired to the wrong pane fails
        // here on its names.
        testing::PaneFixture fixture(pane_row(c.section).make, c.section);
        EXPECT_EQ(fixture.pane().type_name(), c.type_name);
        EXPECT_EQ(fixture.pane().widget_name(), c.widget_name);
    }
}

}  // namespace
}  // namespace settings
