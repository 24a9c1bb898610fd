/*
 * Tests the builders that turn a setting key into an action spec for settings.action, along with
 * the helpers around them. Each builder fixes a label, a description and parameters, and all
 * builders share one contract. A builder's handler turns loose arguments into a SetSetting
 * payload, while build_json checks the arguments against the parameters first.
 * encode_setting_action serialises an action directly, and current_setting_bool and
 * current_setting_text read the present value from the document's root map, with a fallback.
 */
#include "resources/setting_specs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actions/action_args.hpp"
#include "resources/param_choices.hpp"

namespace settings::actions {
namespace {

namespace ma = mirn::actions;

// Builds the exact JSON a handler is expected to emit; value is already JSON text, and both parts
// are spliced in unescaped.
std::string set_payload(std::string_view key, std::string_view value) {
    return R"({"SetSetting":{"key":")" + std::string(key) + R"(","value":)" + std::string(value) +
           "}}";
}

// A choice parameter with no fixed list of choices, used for free text.
ma::ActionParam shortcut_param() { return ma::ActionParam::choice("choice", "Shortcut"); }

ma::ActionParam theme_param() {
    return ma::ActionParam::choice("choice", "Choice", {"light", "dark"});
}

// Every builder yields a Configuration spec for settings.action with the shared setting_contract
// and a state-changing effect; only the label, description and parameters differ. A toggle's label
// names the action opposite to its current state and takes no parameters, and setting_choice_spec
// builds its own choice parameter from the listed options.
TEST(SettingSpecs, EachBuilderGivesItsShape) {
    struct Case {
        const char* name;
        ma::ActionSpec spec;
        std::string label;
        std::string description;
        std::vector<ma::ActionParam> params;
    };
    const ma::ActionParam choice =
        ma::ActionParam::choice("choice", "New setting value", {"small", "large"});
    const Case cases[] = {
        {"switch",
         setting_switch_spec("spelling", "Check spelling", "text.check_spelling"),
         "Check spelling",
         "On or off",
         {ma::ActionParam::boolean("value", "Whether this setting is on")}},
        {"toggle while off",
         setting_toggle_spec("high_contrast", "a11y.high_contrast", false, "high contrast"),
         "Turn on high contrast",
         "",
         {}},
        {"toggle while on",
         setting_toggle_spec("high_contrast", "a11y.high_contrast", true, "high contrast"),
         "Turn off high contrast",
         "",
         {}},
        {"choice",
         setting_choice_spec("text-size", "Text size", "a11y.text_size", "Size of text",
                             {"small", "large"}, "small"),
         "Text size",
         "Size of text",
         {choice}},
        {"choice with the caller's parameters",
         setting_choice_spec_with_params("theme", "Theme", "Colour scheme", {theme_param()},
                                         "light", "appearance.theme"),
         "Theme",
         "Colour scheme",
         {theme_param()}},
        {"text",
         setting_text_spec("set-search", "Set search shortcut", "Keys", {shortcut_param()},
                           "shortcuts.search"),
         "Set search shortcut",
         "Keys",
         {shortcut_param()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.spec.label(), c.label);
        EXPECT_EQ(c.spec.description(), c.description);
        EXPECT_EQ(c.spec.params(), c.params);
        EXPECT_EQ(c.spec.kind(), ma::OperationKind::Configuration);
        EXPECT_EQ(c.spec.operation_name(), "settings.action");
        EXPECT_EQ(c.spec.contract(), setting_contract());
        EXPECT_TRUE(c.spec.effect().changes_state());
    }
}

// The handlers read leniently: what an absent argument sends differs by builder.
TEST(SettingSpecs, HandlersSendTheKeyWithTheArgumentOrTheirAbsentValue) {
    struct Case {
        const char* name;
        ma::ActionSpec spec;
        std::string args;
        std::string payload;
    };
    const auto spelling = setting_switch_spec("spelling", "Check spelling", "text.check_spelling");
    const auto reduce_motion =
        setting_toggle_spec("reduce_motion", "a11y.reduce_motion", true, "reduce motion");
    const auto text_size = setting_choice_spec("text-size", "Text size", "a11y.text_size", "",
                                               {"small", "large"}, "small");
    const auto theme = setting_choice_spec_with_params("theme", "Theme", "", {theme_param()},
                                                       "light", "appearance.theme");
    const auto search =
        setting_text_spec("set-search", "Search", "", {shortcut_param()}, "shortcuts.search");
    // The switch sends false when the value is absent or not a boolean, and the toggle ignores its
    // arguments and sends the negation of the state it was built with. A choice without an
    // argument sends its current text, while a text spec sends the empty text.
    const Case cases[] = {
        {"switch on", spelling, R"({"value":true})",
         set_payload("text.check_spelling", R"({"Bool":true})")},
        {"switch without value", spelling, "{}",
         set_payload("text.check_spelling", R"({"Bool":false})")},
        {"switch with a value of another kind", spelling, R"({"value":"yes"})",
         set_payload("text.check_spelling", R"({"Bool":false})")},
        {"toggle ignores arguments", reduce_motion, R"({"value":true})",
         set_payload("a11y.reduce_motion", R"({"Bool":false})")},
        {"choice", text_size, R"({"choice":"large"})",
         set_payload("a11y.text_size", R"({"Text":"large"})")},
        {"choice without choice keeps the current text", text_size, "{}",
         set_payload("a11y.text_size", R"({"Text":"small"})")},
        {"caller's choice without choice keeps the current text", theme, "{}",
         set_payload("appearance.theme", R"({"Text":"light"})")},
        {"text", search, R"({"choice":"Super+S"})",
         set_payload("shortcuts.search", R"({"Text":"Super+S"})")},
        {"text without choice sends the empty text", search, "{}",
         set_payload("shortcuts.search", R"({"Text":""})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto args = ma::ActionArgs::from_json(c.args);
        ASSERT_TRUE(args);
        // Calls the handler directly, so no parameter check runs here, unlike build_json below.
        const auto encoded = (*c.spec.handler())(*args);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded->operation, "settings.action");
        EXPECT_EQ(encoded->payload, c.payload);
    }
}

// build_json validates before the handler runs: "sepia" is not among the choices and an empty
// argument set lacks the choice, so both fail even though the handler alone accepts {}.
TEST(SettingSpecs, InvocationsAreCheckedAgainstTheParameters) {
    const auto theme =
        setting_choice_spec("theme", "Theme", "appearance.theme", "", {"light", "dark"}, "light");
    const auto dark = theme.build_json(std::string_view(R"({"choice":"dark"})"));
    ASSERT_TRUE(dark);
    EXPECT_EQ(dark->payload, set_payload("appearance.theme", R"({"Text":"dark"})"));
    EXPECT_FALSE(theme.build_json(std::string_view(R"({"choice":"sepia"})")));
    EXPECT_FALSE(theme.build_json(std::string_view("{}")));
}

// Given 200 options, the choice parameter keeps only kMaxParamChoices of them.
TEST(SettingSpecs, AChoiceSettingOffersAtMostTheChoiceLimit) {
    std::vector<std::string> voices;
    for (int i = 0; i < 200; ++i) voices.push_back("voice-" + std::to_string(i));
    const auto spec =
        setting_choice_spec("reader-voice", "Voice", "a11y.reader_voice", "", voices, "voice-0");
    EXPECT_EQ(spec.params().front().choices.size(), kMaxParamChoices);
}

// The contract is compared with fixed tags, effect and mark arrays, and it carries no output
// schema.
TEST(SettingContract, IsTaggedAsASystemSettingWithoutOutput) {
    const ma::ActionContract contract = setting_contract();
    EXPECT_EQ(contract.tags, (std::vector<std::string>{"configuration", "system-setting"}));
    EXPECT_FALSE(contract.output_schema);
    EXPECT_EQ(contract.effect, ma::effect_profile_for(ma::OperationKind::Configuration));
    EXPECT_EQ(contract.first_marks, (std::array<std::uint8_t, 2>{1, 0}));
    EXPECT_EQ(contract.second_marks, (std::array<std::uint8_t, 2>{1, 3}));
}

// A value that JSON cannot hold, such as NaN, gives an empty payload while the operation name is
// kept.
TEST(EncodeSettingAction, AnActionThatCannotBeWrittenKeepsOnlyItsName) {
    struct Case {
        const char* name;
        SettingValue value;
        std::string payload;
    };
    const Case cases[] = {
        {"text", setting_value::Text{"dark"},
         set_payload("appearance.theme", R"({"Text":"dark"})")},
        {"finite float", setting_value::Float{0.5},
         set_payload("appearance.theme", R"({"Float":0.5})")},
        {"float that is not finite", setting_value::Float{std::nan("")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoded =
            encode_setting_action(SettingsAction{setting::SetSetting{"appearance.theme", c.value}});
        EXPECT_EQ(encoded.operation, "settings.action");
        EXPECT_EQ(encoded.payload, c.payload);
    }
}

// Only a boolean scalar gives a boolean, and only a string scalar or a text object gives text; an
// integer, a missing key or a key inside a nested map gives the fallback.
TEST(CurrentSetting, ReadsTheRootMapOrFallsBack) {
    using mirn::collab::ObjId;
    mirn::collab::Document doc;
    const ObjId root = ObjId::root();
    ASSERT_TRUE(doc.put(root, "on", true));
    ASSERT_TRUE(doc.put(root, "off", false));
    ASSERT_TRUE(doc.put(root, "word", std::string("dark")));
    ASSERT_TRUE(doc.put(root, "number", std::int64_t{1}));
    const ObjId typed = doc.put_object(root, "typed", mirn::collab::ObjType::Text).value();
    ASSERT_TRUE(doc.splice_text(typed, 0, 0, "Super+S"));
    const ObjId nested = doc.put_object(root, "nested", mirn::collab::ObjType::Map).value();
    ASSERT_TRUE(doc.put(nested, "inner", true));

    struct Case {
        std::string_view key;
        bool boolean;      // with the fallback true
        std::string text;  // with the fallback "fallback"
    };
    const Case cases[] = {
        {"on", true, "fallback"},     {"off", false, "fallback"}, {"word", true, "dark"},
        {"number", true, "fallback"}, {"typed", true, "Super+S"}, {"missing", true, "fallback"},
        {"inner", true, "fallback"},  // only the root map is read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(current_setting_bool(doc, c.key, true), c.boolean);
        EXPECT_EQ(current_setting_text(doc, c.key, "fallback"), c.text);
    }
    // With a fallback of false the missing key reads false, which shows that the fallback is
    // returned rather than a fixed true.
    EXPECT_FALSE(current_setting_bool(doc, "missing", false));
}

}  // namespace
}  // namespace settings::actions
