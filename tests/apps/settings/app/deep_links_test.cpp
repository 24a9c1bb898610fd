/*
 * Checks the two halves of deep linking in Settings: section_for_resource_id, which picks a
 * section from an id's prefix, and SettingsApp::resource_by_id, which resolves an id only when the
 * app holds such a resource. An id can route to a section yet resolve to nothing, as
 * "settings.printer:" does.
 */
#include "app/deep_links.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/settings_app.hpp"
#include "app_test_support.hpp"

namespace settings {
namespace {

// Matching is exact and case-sensitive on the kind and on a section name, so "Network" and
// "networks" fail. The part after other kinds is not checked, so an empty printer id still routes.
// audio-device and preference ids route nowhere.
TEST(DeepLinks, IdsAreRoutedToTheSectionThatBuildsThem) {
    struct Case {
        std::string id;
        std::optional<Section> section;
    };
    const Case cases[] = {
        {"settings.section:network", Section::Network},
        {"settings.section:default-apps", Section::DefaultApps},
        {"settings.section:Network", std::nullopt},
        {"settings.section:", std::nullopt},
        {"settings.section:networks", std::nullopt},
        {"settings.default-app:x-scheme-handler/https", Section::DefaultApps},
        {"settings.account:42", Section::ExternalAccounts},
        {"settings.notification-app:org.example.Mail", Section::Notifications},
        {"settings.audio-output:7", Section::Sound},
        {"settings.audio-input:8", Section::Sound},
        {"settings.audio-playback:9", Section::Sound},
        {"settings.audio-recording:10", Section::Sound},
        {"settings.audio-device:11", std::nullopt},
        {"settings.display-output:HDMI-A-1", Section::Displays},
        {"settings.input-source:us", Section::MouseKeyboard},
        {"settings.bluetooth-device:AA:BB", Section::Bluetooth},
        {"settings.printer:", Section::Printers},
        {"settings.print-job:12", Section::Printers},
        {"settings.user:ada", Section::Users},
        {"settings.device-mesh-workspace:3", Section::DevicesSync},
        {"settings.agent-model-recommendation:qwen", Section::AgentModels},
        {"settings.agent-model:llama", Section::AgentModels},
        {"settings.agent-provider:anthropic", Section::AgentModels},
        {"settings.preference:personal-apps", std::nullopt},
        {"settings.preference:appearance", std::nullopt},
        {"settings.Printer:x", std::nullopt},
        {"settings.root", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(section_for_resource_id(c.id), c.section) << c.id;
    }
}

TEST(DeepLinks, ResolutionAnswersTheResourceCarryingTheId) {
    // The app is built over a scratch configuration folder, so resolving ids reads none of the
    // person's own settings.
    testing::ScratchConfig config;
    SettingsApp app(config.root() / "accounts");

    const auto root = app.resource_by_id("settings.root");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->kind(), "settings.root");
    EXPECT_EQ(root->label(), "Settings");
    // The root lists one child per section in sidebar order, each a settings.section with a single
    // open action.
    ASSERT_EQ(root->children().size(), 22U);
    for (std::size_t i = 0; i < kSidebarOrder.size(); ++i) {
        const auto& child = root->children()[i];
        EXPECT_EQ(child.id(), section_resource_id(kSidebarOrder[i]));
        EXPECT_EQ(child.kind(), "settings.section");
        ASSERT_EQ(child.actions().size(), 1U);
        EXPECT_EQ(child.actions()[0].id(), "open");
    }

    // The accounts section resolves to its own resource kind rather than the plain
    // settings.section.
    const auto accounts = app.resource_by_id("settings.section:external_accounts");
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->kind(), "settings.accounts");
    EXPECT_EQ(accounts->actions().front().id(), "open");

    // Ids that route to a section by prefix, such as "settings.printer:" and
    // "settings.printer:Office", still resolve to nothing when the app holds no such resource.
    for (const char* unknown :
         {"settings.section:wallpaper", "settings.section:Network", "settings.printer:",
          "settings.printer:Office", "settings.audio-device:3", "settings.preference:appearance",
          "elsewhere"}) {
        EXPECT_FALSE(app.resource_by_id(unknown)) << unknown;
    }
}

}  // namespace
}  // namespace settings
