/*
 * Tests the keyboard shortcuts section resource and the shortcut table behind it. Each test builds
 * the resource over a collab document with default preferences. It checks the order and shape of
 * the actions, runs their handlers, and compares each encoded payload with the JSON of the
 * matching SetSetting action. The last test checks that the shortcut table, the hardware config's
 * action names and the setting-key classifier agree entry by entry.
 */
#include "panes/keyboard_shortcuts/shortcuts_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payloads/payload.hpp"
#include "payloads/setting_action.hpp"
#include "preferences/preferences.hpp"
#include "resources/keyboard_shortcut_catalogue.hpp"
#include "resources/setting_keys.hpp"
#include "settings_store/hardware/shortcut_config.hpp"

namespace settings::panes::keyboard_shortcuts {
namespace {

namespace ma = mirn::actions;

// Only the document varies between tests: preferences are defaults and the third input is left
// empty, so every label and toggle depends on what the document holds.
ma::Resource resource_over(const mirn::collab::Document& document) {
    const Preferences prefs;
    return actions::section_resource(Section::KeyboardShortcuts, {document, prefs, {}},
                                     keyboard_shortcuts_catalogue);
}

// Calls the handler directly, past any parameter checks a host would make. The id must name an
// action of the resource, since the result of find_action is dereferenced without a check. A
// failed parse or encode is recorded as a test failure; every call is expected to be a
// "settings.action".
std::string sent(const ma::Resource& resource, std::string_view id, std::string_view args) {
    const auto parsed = ma::ActionArgs::from_json(args);
    EXPECT_TRUE(parsed);
    auto encoded = (*resource.find_action(id)->handler())(*parsed);
    EXPECT_TRUE(encoded);
    EXPECT_EQ(encoded->operation, "settings.action");
    return encoded->payload;
}

// Builds the expected payload through the same operation_json the handler uses, so comparisons do
// not depend on JSON spacing or key order.
std::string setting(std::string key, actions::SettingValue value) {
    return actions::operation_json(
        actions::SettingsAction(actions::setting::SetSetting{std::move(key), std::move(value)}));
}

// The 23 actions are "open", "vim-mode" and 21 shortcut setters in table order, with
// "resize-wider" last at index 22.
TEST(ShortcutsCatalogue, OffersVimModeThenEveryShortcutInOrder) {
    const ma::Resource resource = resource_over(mirn::collab::Document());
    EXPECT_EQ(resource.id(), "settings.section:keyboard_shortcuts");
    EXPECT_EQ(resource.label(), "Keyboard Shortcuts");
    std::vector<std::string> ids;
    for (const ma::ActionSpec& spec : resource.actions()) ids.push_back(spec.id());
    ASSERT_EQ(ids.size(), 23U);
    EXPECT_EQ(ids[0], "open");
    EXPECT_EQ(ids[1], "vim-mode");
    EXPECT_EQ(ids[2], "search");
    EXPECT_EQ(ids[5], "quick-settings");
    EXPECT_EQ(ids[15], "toggle-maximize");
    EXPECT_EQ(ids[22], "resize-wider");

    const ma::ActionSpec* search = resource.find_action("search");
    EXPECT_EQ(search->label(), "Set Open search shortcut");
    EXPECT_EQ(search->description(), "e.g. Super+K");
    // Each shortcut takes a single free choice named "choice", with no fixed list of choices.
    EXPECT_EQ(search->params(),
              std::vector<ma::ActionParam>{ma::ActionParam::choice("choice", "Shortcut")});
    EXPECT_EQ(search->kind(), ma::OperationKind::Configuration);
    EXPECT_EQ(resource.find_action("toggle-maximize")->label(),
              "Set Maximize or restore window shortcut");
    EXPECT_EQ(sent(resource, "toggle-maximize", R"({"choice":"Super+M"})"),
              setting("shortcuts.toggle_maximize", actions::setting_value::Text{"Super+M"}));
    // An empty argument object does not fail: it sends empty text for the key.
    EXPECT_EQ(sent(resource, "search", "{}"),
              setting("shortcuts.search", actions::setting_value::Text{""}));
}

// The label names the opposite of the current state, and the handler sends that opposite value.
// Only a stored boolean true counts as on: an absent entry and the string "yes" both read as off
// and send true.
TEST(ShortcutsCatalogue, VimModeIsOnOnlyWhenTheDocumentHoldsTrue) {
    struct Case {
        const char* name;
        std::optional<mirn::collab::ScalarValue> entry;
        const char* label;
        bool sends;
    };
    const Case cases[] = {
        {"absent", std::nullopt, "Turn on Vim-style desktop navigation", true},
        {"true", mirn::collab::ScalarValue(true), "Turn off Vim-style desktop navigation", false},
        {"not a boolean", mirn::collab::ScalarValue(std::string("yes")),
         "Turn on Vim-style desktop navigation", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mirn::collab::Document document;
        if (c.entry) {
            ASSERT_TRUE(document.put(mirn::collab::ObjId::root(), "shortcuts.vim_mode", *c.entry));
        }
        const ma::Resource resource = resource_over(document);
        EXPECT_EQ(resource.find_action("vim-mode")->label(), c.label);
        EXPECT_EQ(sent(resource, "vim-mode", "{}"),
                  setting("shortcuts.vim_mode", actions::setting_value::Bool{c.sends}));
    }
}

// For every table entry i, action must equal i and the key must be "shortcuts." plus the i-th
// hardware action name. The classifier accepts each key as text, refuses the same key with ".edit"
// appended, takes vim_mode as a boolean and refuses unknown shortcut keys.
TEST(KeyboardShortcutCatalogue, IsTheOneTableOfTheRecordAndTheKeyClassifier) {
    const auto& catalogue = actions::keyboard_shortcut_catalogue();
    const auto& names = mirn::settings_store::hardware::ShortcutConfig::action_names();
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(catalogue[i].key);
        EXPECT_EQ(catalogue[i].action, i);
        EXPECT_EQ(catalogue[i].key, "shortcuts." + std::string(names[i]));
        EXPECT_EQ(setting_key_kind(catalogue[i].key), SettingKeyKind::Text);
        EXPECT_EQ(setting_key_kind(std::string(catalogue[i].key) + ".edit"),
                  SettingKeyKind::Refused);
    }
    EXPECT_EQ(setting_key_kind("shortcuts.vim_mode"), SettingKeyKind::Bool);
    EXPECT_EQ(setting_key_kind("shortcuts.unknown"), SettingKeyKind::Refused);
}

}  // namespace
}  // namespace settings::panes::keyboard_shortcuts
