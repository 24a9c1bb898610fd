#include "app/launch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/settings_app.hpp"
#include "app_test_support.hpp"
#include "resources/setting_dispatch.hpp"

namespace settings {
namespace {

TEST(Launch, TheDescriptorCarriesTheApplicationsValues) {
    const auto d = settings_launch_descriptor();
    EXPECT_TRUE(mirn::ui::launch::validate(d));
    EXPECT_EQ(d.app_id, "io.mirn.settings");
    EXPECT_EQ(d.app_id.size(), 16U);
    for (const auto& list : d.reserved_lists) EXPECT_TRUE(list.empty());
    EXPECT_EQ(d.window_size().width, 1280U);
    EXPECT_EQ(d.window_size().height, 800U);
    EXPECT_EQ(d.descriptor_version(), 1);
    EXPECT_EQ(d.persistence, &mirn::ui::persist::open);
    EXPECT_EQ(d.flags.word, 0x01010001U);
    EXPECT_TRUE(d.flags.resizable());
    EXPECT_TRUE(d.flags.decorated());

    mirn::ui::app::App app;
    app.app_id = "io.mirn.settings";
    d.register_actions(app);
    EXPECT_EQ(app.serve_actions, 1);
    EXPECT_EQ(app.list_actions, 1);
    EXPECT_EQ(app.registry.names(), std::vector<std::string>{"settings.action"});

    testing::ScratchConfig config;
    const auto root = d.create();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->type_name(), "settings::settings_app::SettingsApp");
    EXPECT_EQ(root->widget_name(), "SettingsApp");
    EXPECT_EQ(root->id(), std::nullopt);
    const auto node = root->accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->label, "Settings");
    EXPECT_EQ(node->id, "settings.app");
}

// Temporary files that killed writes left beside the program's files are gone after a start;
// other files there stay.
TEST(Launch, AStartRemovesTheTemporariesOfInterruptedWrites) {
    testing::ScratchConfig config;
    const auto mirn = config.root() / "mirn";
    std::filesystem::create_directories(mirn / "accounts");
    const std::vector<std::filesystem::path> stale = {mirn / ".settings.json.a1B2c3",
                                                      mirn / "accounts" / ".accounts.json.Zz9Yy8"};
    for (const auto& path : stale) std::ofstream(path) << "{";
    std::ofstream(mirn / ".keep") << "mine";

    const auto root = settings_launch_descriptor().create();
    ASSERT_TRUE(root);
    for (const auto& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(mirn / ".keep"));
}

TEST(SettingActionHandler, TheLaunchRegistersTheDecoderOfSettingsActions) {
    mirn::ui::app::App app;
    settings_launch_descriptor().register_actions(app);
    mirn::actions::ActionRegistry<mirn::collab::Document>& registry = app.action_registry_mut();
    ASSERT_TRUE(registry.contains("settings.action"));

    // A well-formed action decodes; what it names is judged when it is applied.
    EXPECT_TRUE(
        registry.decode("settings.action",
                        R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":true}}})"));

    const auto malformed = registry.decode("settings.action", R"({"SetSetting":{}})");
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error().kind, mirn::actions::ActionErrorKind::InvalidArguments);
}

}  // namespace
}  // namespace settings
