#include "app/launch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/settings_app.hpp"
#include "app_test_support.hpp"
#include "model_gateway/api_keys.hpp"
#include "resources/setting_dispatch.hpp"
#include "rt/clock.hpp"
#include "support/silent_secret_service.hpp"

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

// API keys sealed under the local key move to the Secret Service at a start, and a Secret
// Service that never answers holds up nothing of it: the window is there at once, and the key
// moves on a worker once the service answers.
TEST(Launch, AStartDoesNotWaitForTheSecretService) {
    using mirn::account_store::testing::SilentSecretService;
    testing::ScratchConfig config;
    SilentSecretService keyring;
    const std::filesystem::path keys = mirn::model_gateway::default_key_dir();
    ASSERT_TRUE(mirn::model_gateway::set_api_key_in(keys, "anthropic",
                                                    mirn::secret::SecretString("sk-test")));
    ASSERT_TRUE(mirn::model_gateway::keys_use_local_key_in(keys));
    keyring.set_mode(SilentSecretService::Mode::silent);

    const auto root = settings_launch_descriptor().create();
    ASSERT_TRUE(root);
    EXPECT_EQ(keyring.asked_on_window(), 0);
    ASSERT_TRUE(keyring.holds_a_call());
    keyring.set_mode(SilentSecretService::Mode::answering);
    // The limit only ends a test that would never pass.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (mirn::model_gateway::keys_use_local_key_in(keys) &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(mirn::model_gateway::keys_use_local_key_in(keys));
    EXPECT_TRUE(keyring.keyring->key.has_value());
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

// The settings document as stored, null while there is none.
nlohmann::json stored_settings(const testing::ScratchConfig& config) {
    std::ifstream in(config.root() / "mirn" / "settings.json");
    if (!in) return nullptr;
    return nlohmann::json::parse(in, nullptr, false);
}

class SettingsFromOutside : public ::testing::Test {
  protected:
    void SetUp() override { settings_launch_descriptor().register_actions(app_); }

    std::expected<void, mirn::actions::ActionError> send(const std::string& key,
                                                         const std::string& value) {
        auto typed = app_.action_registry_mut().decode(
            "settings.action", R"({"SetSetting":{"key":")" + key + R"(","value":)" + value + "}}");
        EXPECT_TRUE(typed.has_value()) << key;
        if (!typed) return std::unexpected(typed.error());
        return (*typed)->apply(document_);
    }

    testing::ScratchConfig config_;
    mirn::ui::app::App app_;
    mirn::collab::Document document_;
};

// A value that none of a setting's choices names is refused with the classifier's text: nothing
// is stored, and nothing waits in the control document for a page to apply later.
TEST_F(SettingsFromOutside, AValueNoChoiceNamesIsRefusedAndLeavesNothingBehind) {
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"region.currency", R"({"Text":"XYZ"})"},
        {"region.first_day", R"({"Text":"Funday"})"},
        {"appearance.theme", R"({"Text":"NoSuchTheme"})"},
        {"appearance.text_size", R"({"Text":"17"})"},
        {"appearance.ui_scale", R"({"Text":"300%"})"},
        {"a11y.text_size", R"({"Text":"Huge"})"},
        {"a11y.color_filter", R"({"Text":"Sepia"})"},
        {"notifications.focus.start", R"({"Text":"07:15"})"},
        {"notifications.focus.end", R"({"Text":"7am"})"},
        {"notifications.focus.days", R"({"Text":"Mondays"})"},
        // No resting value stands in for a text no choice names.
        {"a11y.magnifier", R"({"Text":"x"})"},
        {"a11y.reader_rate", R"({"Text":"fast!"})"},
        {"a11y.switch_scan", R"({"Text":"5 seconds"})"},
        // Taken exactly as the choice names it, as "light" is refused for the theme "Light".
        {"region.currency", R"({"Text":"usd"})"},
        {"appearance.theme", R"({"Text":"light"})"},
        // A text that is no chord, the guide's own key, a chord another shortcut holds, and keys
        // that type or move about without Ctrl, Alt or Super: the page refuses them all.
        {"shortcuts.lock", R"({"Text":"Super+Hyper+L"})"},
        {"shortcuts.lock", R"({"Text":"F1"})"},
        {"shortcuts.lock", R"({"Text":"Super+Space"})"},
        {"shortcuts.lock", R"({"Text":"L"})"},
        {"shortcuts.lock", R"({"Text":"Backspace"})"},
        {"shortcuts.overview", R"({"Text":"Tab"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        const auto refused = send(c.key, c.value);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(
            refused.error().message,
            std::string("settings target is stale, unknown, or has an invalid value: ") + c.key);
        auto held = document_.get(mirn::collab::ObjId::root(), c.key);
        ASSERT_TRUE(held.has_value());
        EXPECT_FALSE(held->has_value());
    }
    EXPECT_EQ(stored_settings(config_), nullptr);
}

// A value the setting can take is stored before it is answered, whether or not its section is
// open: also a shortcut, the vim switch and the notification choices.
TEST_F(SettingsFromOutside, AValueTheSettingTakesIsStoredBeforeItIsAnswered) {
    struct Case {
        const char* key;
        const char* value;
        const char* section;
        const char* member;
        nlohmann::json stored;
    };
    const Case cases[] = {
        {"appearance.theme", R"({"Text":"Light"})", "appearance", "theme", "Light"},
        {"region.currency", R"({"Text":"GBP"})", "locale", "currency", "GBP"},
        {"shortcuts.lock", R"({"Text":"Super+Alt+L"})", "shortcuts", "lock", "Alt+Super+L"},
        {"shortcuts.vim_mode", R"({"Bool":true})", "desktop_controls", "vim_mode", true},
        {"notifications.do_not_disturb", R"({"Bool":true})", "notifications", "do_not_disturb",
         true},
        {"a11y.magnifier", R"({"Text":"2×"})", "accessibility", "magnifier_zoom", 2},
        {"a11y.reader_rate", R"({"Text":"Fast"})", "accessibility", "screen_reader_rate", 140},
        {"shortcuts.search", R"({"Text":"F5"})", "shortcuts", "search", "F5"},
        {"text.check_spelling", R"({"Bool":false})", "text_assistance", "check_spelling", false},
        {"text.auto_correct", R"({"Bool":true})", "text_assistance", "auto_correct", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(send(c.key, c.value).has_value());
        const nlohmann::json stored = stored_settings(config_);
        ASSERT_TRUE(stored.is_object());
        ASSERT_TRUE(stored.contains(c.section)) << stored;
        EXPECT_EQ(stored[c.section].value(c.member, nlohmann::json()), c.stored) << stored;
    }
    ASSERT_TRUE(send("notifications.focus.start", R"({"Text":"06:00"})").has_value());
    EXPECT_EQ(stored_settings(config_)["notifications"]["focus"]["start_minute"], 360);
    // The other shortcuts keep their defaults: only the ones changed were written.
    EXPECT_EQ(stored_settings(config_)["shortcuts"].size(), 2U);
}

// An application's notification rule set from outside is stored before it is answered, onto the
// rule as stored; an application the page does not list, or a mute no choice names, is refused.
TEST_F(SettingsFromOutside, ARuleOfAListedApplicationIsStoredAndAnyOtherRefused) {
    std::filesystem::create_directories(config_.root() / "mirn");
    std::ofstream(config_.root() / "mirn" / "settings.json")
        << R"({"notifications": {"per_app": {"org.example.Chat": {"priority": true}}}})";
    ASSERT_TRUE(send("notifications.app.org.example.Chat.sounds", R"({"Bool":false})"));
    ASSERT_TRUE(send("notifications.app.org.example.Chat.priority_contacts", R"({"Bool":true})"));
    ASSERT_TRUE(send("notifications.app.org.example.Chat.mute", R"({"Text":"For 1 hour"})"));
    nlohmann::json rule = stored_settings(config_)["notifications"]["per_app"]["org.example.Chat"];
    EXPECT_EQ(rule["sounds"], false) << rule;
    EXPECT_EQ(rule["priority"], true) << rule;
    EXPECT_EQ(rule["priority_contacts"], true) << rule;
    ASSERT_TRUE(rule["muted_until"].is_number_integer()) << rule;
    const auto muted = rule["muted_until"].get<std::int64_t>();
    const auto now = static_cast<std::int64_t>(mirn::rt::unix_now_secs());
    EXPECT_GE(muted, now + 3590);
    EXPECT_LE(muted, now + 3600);
    ASSERT_TRUE(send("notifications.app.org.example.Chat.mute", R"({"Text":"Not muted"})"));
    rule = stored_settings(config_)["notifications"]["per_app"]["org.example.Chat"];
    EXPECT_TRUE(rule["muted_until"].is_null()) << rule;

    const std::pair<const char*, const char*> refused[] = {
        {"notifications.app.org.example.Chat.mute", R"({"Text":"For a week"})"},
        {"notifications.app.org.example.Gone.banners", R"({"Bool":true})"},
        {"default_apps.mime.text/plain", R"({"Text":"Write — org.example.Write"})"},
    };
    for (const auto& [key, value] : refused) {
        SCOPED_TRACE(key);
        const auto held = [&] {
            auto found = document_.get(mirn::collab::ObjId::root(), key);
            return found ? *found : std::nullopt;
        };
        const auto before = held();
        const auto answer = send(key, value);
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().message,
                  std::string("settings target is stale, unknown, or has an invalid value: ") + key);
        // Nothing of it waits in the control document either.
        EXPECT_TRUE(held() == before);
    }
    EXPECT_FALSE(stored_settings(config_)["notifications"]["per_app"].contains("org.example.Gone"));
}

}  // namespace
}  // namespace settings
