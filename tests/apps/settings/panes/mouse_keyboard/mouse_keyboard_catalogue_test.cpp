/*
 * Tests the mouse and keyboard section resource built from a document, preferences and a fixed
 * five-layout catalogue. The tests check the order and shape of the top-level actions and run the
 * handlers directly to see how they read missing or out-of-range arguments. They also check that
 * each configured input source becomes a child resource whose move and remove actions follow its
 * position, and that toggles follow the document. Finally, they check the bindings that turn
 * control values into invocation arguments.
 */
#include "panes/mouse_keyboard/mouse_keyboard_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panes/mouse_keyboard/text_assistance.hpp"
#include "payloads/device_operations.hpp"
#include "payloads/payload.hpp"
#include "payloads/setting_action.hpp"
#include "resources/setting_specs.hpp"
#include "support/private_home.hpp"

namespace settings::panes::mouse_keyboard {
namespace {

namespace ma = mirn::actions;
namespace in = actions::input;
namespace ks = actions::keyboard_source;
using actions::InputOperation;
using actions::KeyboardSourceOperation;

// Five layouts, so with two configured sources the add-source picker offers the other three,
// sorted by label (Czech, French, Spanish) rather than in this order.
const std::vector<input::KeyboardLayoutEntry> kCatalogue = {
    {"us", "English (US)"}, {"de", "German"}, {"fr", "French"}, {"cz", "Czech"}, {"es", "Spanish"}};

// Sets both the configured source list and the active layout, which the resource reads to build
// its children and its active-source choices.
Preferences with_sources(std::vector<std::string> sources, std::string active) {
    Preferences prefs;
    prefs.input.keyboard_layouts = std::move(sources);
    prefs.input.keyboard_layout = std::move(active);
    return prefs;
}

// An empty document by default, so document-backed toggles take their default for an absent entry.
ma::Resource resource_for(const Preferences& prefs,
                          const mirn::collab::Document& document = mirn::collab::Document()) {
    return mouse_keyboard_resource(document, prefs, kCatalogue);
}

std::vector<std::string> action_ids(const ma::Resource& resource) {
    std::vector<std::string> ids;
    for (const ma::ActionSpec& spec : resource.actions()) ids.push_back(spec.id());
    return ids;
}

// On any failure this returns an empty EncodedAction, so one bad case fails its expectations
// without crashing the whole loop.
ma::EncodedAction run(const ma::Resource& resource, std::string_view id, std::string_view args) {
    const ma::ActionSpec* spec = resource.find_action(id);
    EXPECT_NE(spec, nullptr) << id;
    if (spec == nullptr) return {};
    // The handler itself: the host checks the arguments against the parameters first.
    const auto parsed = ma::ActionArgs::from_json(args);
    EXPECT_TRUE(parsed) << args;
    if (!parsed) return {};
    auto encoded = (*spec->handler())(*parsed);
    EXPECT_TRUE(encoded) << id;
    return encoded ? *encoded : ma::EncodedAction{};
}

// Every action is listed in a fixed order, whatever sources are configured; only the choices and
// the children depend on the preferences.
TEST(MouseKeyboardCatalogue, OffersItsActionsInOrderWithTheirShapes) {
    const ma::Resource resource = resource_for(with_sources({"us", "de"}, "us"));
    EXPECT_EQ(resource.id(), "settings.section:mouse_keyboard");
    EXPECT_EQ(resource.label(), "Mouse & Keyboard");
    EXPECT_EQ(
        action_ids(resource),
        (std::vector<std::string>{
            "open", "touchpad-natural-scroll", "mouse-natural-scroll", "tap-to-click", "tap-drag",
            "disable-while-typing", "middle-emulation", "left-handed", "touchpad-gestures",
            "touchpad-speed", "mouse-speed", "key-repeat", "acceleration-profile", "compose-key",
            "spell-checking", "auto-correct", "active-source", "add-source"}));

    struct Case {
        const char* id;
        const char* label;
        const char* description;
        std::vector<ma::ActionParam> params;
        std::vector<std::string> tags;
    };
    // Effect actions on the device carry these contract tags; add-source and the per-source
    // actions carry "input-source" instead of "input".
    const std::vector<std::string> input_tags = {"device-local", "input"};
    // Key repeat is a number limited to 0.0 to 1.0 by schema. Active-source offers only the labels
    // of configured sources (us and de give "English (US)" and "German"). Add-source offers only
    // catalogue layouts not yet configured.
    const Case cases[] = {
        {"tap-drag",
         "Set tap and drag",
         "On or off on this device",
         {ma::ActionParam::boolean("value", "Whether this local preference is enabled")},
         input_tags},
        {"key-repeat",
         "Set key-repeat rate",
         "0.0 – 1.0",
         {ma::ActionParam::number("value", "New local input value")
              .with_schema({.minimum = 0.0, .maximum = 1.0})},
         input_tags},
        {"compose-key",
         "Set compose key",
         "Choose an input preference",
         {ma::ActionParam::choice(
             "choice", "Device-local input value",
             {"Disabled", "Right Alt", "Menu", "Caps Lock", "Right Super", "Left Super"})},
         input_tags},
        {"active-source",
         "Set active keyboard input source",
         "Choose an input preference",
         {ma::ActionParam::choice("choice", "Device-local input value",
                                  {"English (US)", "German"})},
         input_tags},
        {"add-source",
         "Add keyboard input source",
         "Choose an installed keyboard layout",
         {ma::ActionParam::choice("label", "Installed layout", {"Czech", "French", "Spanish"})},
         {"device-local", "input-source"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ma::ActionSpec* spec = resource.find_action(c.id);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->label(), c.label);
        EXPECT_EQ(spec->description(), c.description);
        EXPECT_EQ(spec->params(), c.params);
        // All five sampled actions are effects with a contract. The document-backed spell-checking
        // toggle, checked below, is a configuration action with no parameters.
        EXPECT_EQ(spec->kind(), ma::OperationKind::Effect);
        ASSERT_TRUE(spec->contract());
        EXPECT_EQ(spec->contract()->tags, c.tags);
    }
    const ma::ActionSpec* toggle = resource.find_action("spell-checking");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->kind(), ma::OperationKind::Configuration);
    EXPECT_TRUE(toggle->params().empty());
}

// The handler does not reject values; it reads them leniently. Numbers are clamped to 0 to 1, so
// 1.7 becomes 1.0 and -0.2 becomes 0.0. A missing value gives 0.0 or false, a missing compose
// choice gives "Disabled" and a missing acceleration choice gives "Adaptive". An unlisted compose
// choice such as "Hyper" is passed on unchanged.
TEST(MouseKeyboardCatalogue, HandlersReadTheirArgumentsLeniently) {
    const ma::Resource resource = resource_for(with_sources({"us"}, "us"));
    struct Case {
        const char* name;
        const char* id;
        const char* args;
        InputOperation expected;
    };
    const Case cases[] = {
        {"touchpad speed above one", "touchpad-speed", R"({"value":1.7})",
         in::SetTouchpadPointerSpeed{1.0}},
        {"touchpad speed below zero", "touchpad-speed", R"({"value":-0.2})",
         in::SetTouchpadPointerSpeed{0.0}},
        {"touchpad speed without value", "touchpad-speed", "{}", in::SetTouchpadPointerSpeed{0.0}},
        {"left-handed on", "left-handed", R"({"value":true})", in::SetLeftHanded{true}},
        {"gestures without value", "touchpad-gestures", "{}", in::SetTouchpadGestures{false}},
        {"compose key without choice", "compose-key", "{}", in::SetComposeKey{"Disabled"}},
        {"compose key sent unchanged", "compose-key", R"({"choice":"Hyper"})",
         in::SetComposeKey{"Hyper"}},
        {"acceleration without choice", "acceleration-profile", "{}",
         in::SetAccelerationProfile{"Adaptive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ma::EncodedAction encoded = run(resource, c.id, c.args);
        EXPECT_EQ(encoded.operation, "settings.input-operation");
        EXPECT_EQ(encoded.payload, actions::operation_json(c.expected));
    }
    // With us configured, the candidates sorted by label start with Czech, so an empty call adds
    // Czech.
    const ma::EncodedAction added = run(resource, "add-source", "{}");
    EXPECT_EQ(added.operation, "settings.keyboard-source-operation");
    EXPECT_EQ(added.payload, actions::operation_json(KeyboardSourceOperation(ks::Add{"Czech"})))
        << "the first candidate in sorted order";
}

// Each configured source becomes a child resource. The first child has no move-up and the last no
// move-down, and remove is offered only while more than one source exists. Add-source disappears
// at four sources.
TEST(MouseKeyboardCatalogue, SourceItemsOfferTheMovesTheirPositionAllows) {
    struct Case {
        const char* name;
        Preferences prefs;
        std::vector<std::vector<std::string>> item_actions;
        bool add_offered;
    };
    // An empty source list with active "us" still yields one child, named by the active layout; as
    // the only source it offers no actions.
    Preferences only_layout;
    only_layout.input.keyboard_layouts.clear();
    only_layout.input.keyboard_layout = "us";
    const Case cases[] = {
        {"one source named by the single layout", only_layout, {{}}, true},
        {"three sources",
         with_sources({"us", "de", "fr"}, "de"),
         {{"move-down", "remove"}, {"move-up", "move-down", "remove"}, {"move-up", "remove"}},
         true},
        {"four sources",
         with_sources({"us", "de", "fr", "cz"}, "us"),
         {{"move-down", "remove"},
          {"move-up", "move-down", "remove"},
          {"move-up", "move-down", "remove"},
          {"move-up", "remove"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ma::Resource resource = resource_for(c.prefs);
        ASSERT_EQ(resource.children().size(), c.item_actions.size());
        for (std::size_t i = 0; i < c.item_actions.size(); ++i) {
            const ma::Resource& item = resource.children()[i];
            EXPECT_EQ(item.kind(), "settings.input-source");
            EXPECT_EQ(action_ids(item), c.item_actions[i]) << item.id();
            for (const ma::ActionSpec& spec : item.actions()) {
                ASSERT_TRUE(spec.contract());
                EXPECT_EQ(spec.contract()->tags,
                          (std::vector<std::string>{"device-local", "input-source"}));
            }
        }
        EXPECT_EQ(resource.find_action("add-source") != nullptr, c.add_offered);
    }
    const ma::Resource single = resource_for(only_layout);
    EXPECT_EQ(single.children()[0].id(), "settings.input-source:us");
    EXPECT_EQ(single.children()[0].label(), "English (US)");

    // The per-source handlers carry the source's index: the middle of three moves up as MoveUp{1},
    // and the last is removed as Remove{2}.
    const ma::Resource three = resource_for(with_sources({"us", "de", "fr"}, "de"));
    EXPECT_EQ(run(three.children()[1], "move-up", "{}").payload,
              actions::operation_json(KeyboardSourceOperation(ks::MoveUp{1})));
    EXPECT_EQ(run(three.children()[2], "remove", "{}").payload,
              actions::operation_json(KeyboardSourceOperation(ks::Remove{2})));
}

// A code missing from the catalogue is titled by the code itself, and it is left out of the
// active-source choices, which here hold only "English (US)".
TEST(MouseKeyboardCatalogue, AnUnknownSourceIsTitledByItsCodeAndCannotBeMadeActive) {
    const ma::Resource resource = resource_for(with_sources({"us", "xx"}, "us"));
    ASSERT_EQ(resource.children().size(), 2U);
    EXPECT_EQ(resource.children()[1].label(), "xx");
    const ma::ActionSpec* active = resource.find_action("active-source");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->params().front().choices, std::vector<std::string>{"English (US)"});
}

// An absent spell-checking entry reads as on, so the label offers to turn it off and the handler
// sends false. A stored false for auto-correct flips that label to "Turn on".
TEST(MouseKeyboardCatalogue, TheToggleFollowsTheDocumentAndItsAbsenceCountsAsOn) {
    mirn::collab::Document document;
    const ma::Resource fresh = resource_for(with_sources({"us"}, "us"), document);
    EXPECT_EQ(fresh.find_action("spell-checking")->label(), "Turn off spell checking while typing");
    EXPECT_EQ(run(fresh, "spell-checking", "{}").payload,
              actions::operation_json(actions::SettingsAction(actions::setting::SetSetting{
                  "text.check_spelling", actions::setting_value::Bool{false}})));

    ASSERT_TRUE(document.put(mirn::collab::ObjId::root(), "text.auto_correct",
                             mirn::collab::ScalarValue(false)));
    const ma::Resource off = resource_for(with_sources({"us"}, "us"), document);
    EXPECT_EQ(off.find_action("auto-correct")->label(), "Turn on automatic spelling correction");
}

// Each binding wraps the control value under the action's own parameter name: "value" for numbers,
// "label" for add-source, "choice" for compose-key. A source binding targets the child resource id
// built from the code. There is no binding for an action the position rules out, for an
// unconfigured source such as fr, or for an action this resource lacks.
TEST(MouseKeyboardCatalogue, BindingsTurnControlValuesIntoArguments) {
    const ma::Resource resource = resource_for(with_sources({"us", "de"}, "us"));
    const auto speed = mouse_keyboard_number_binding(resource, "mouse-speed");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->to_invocation(0.25)->arguments.to_json(), R"({"value":0.25})");
    const auto add = mouse_keyboard_text_binding(resource, "add-source");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->to_invocation("French")->arguments.to_json(), R"({"label":"French"})");
    const auto compose = mouse_keyboard_text_binding(resource, "compose-key");
    ASSERT_TRUE(compose);
    EXPECT_EQ(compose->to_invocation("Menu")->arguments.to_json(), R"({"choice":"Menu"})");
    const auto down = keyboard_source_action_binding(resource, "us", "move-down");
    ASSERT_TRUE(down);
    EXPECT_EQ(down->resource, "settings.input-source:us");
    EXPECT_FALSE(keyboard_source_action_binding(resource, "us", "move-up"));
    EXPECT_FALSE(keyboard_source_action_binding(resource, "fr", "remove"));
    EXPECT_FALSE(mouse_keyboard_switch_binding(resource, "vim-mode"));
}

// Round trip: the switch binding's arguments, run through the handler, store exactly the boolean
// the switch was given, for both true and false.
TEST(TextAssistance, TheSwitchesSetTheFlagToTheValueGiven) {
    const ma::Resource resource = text_assistance_resource();
    const auto spelling = mouse_keyboard_switch_binding(resource, "spell-checking");
    ASSERT_TRUE(spelling);
    for (bool on : {true, false}) {
        const auto invocation = spelling->to_invocation(on);
        ASSERT_TRUE(invocation);
        EXPECT_EQ(run(resource, "spell-checking", invocation->arguments.to_json()).payload,
                  actions::operation_json(actions::SettingsAction(actions::setting::SetSetting{
                      "text.check_spelling", actions::setting_value::Bool{on}})));
    }
}

}  // namespace
}  // namespace settings::panes::mouse_keyboard
