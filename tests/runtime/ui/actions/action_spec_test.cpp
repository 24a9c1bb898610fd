/*
 * Tests ActionSpec, which checks JSON arguments against its parameter list, calls its handler only
 * with valid arguments, and holds the handler's result to a named operation. It also covers a spec
 * without a handler, effect profiles, contracts, the destructive and privileged marks, and the
 * input schema derived from the parameters. brightness_spec is the shared spec, and its echo
 * handler returns the arguments as the payload, so a test can see what reached the handler.
 */
#include "actions/action_spec.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace mirn::actions {
namespace {

// A handler that echoes its arguments as the payload, so a test sees what reached it.
SharedHandler echo(std::string operation) {
    // The handler is shared and const; it captures the operation name by value and returns the
    // arguments' to_json text as the payload.
    return std::make_shared<const ActionHandler>([operation](const ActionArgs& args) {
        return std::expected<EncodedAction, ActionError>(EncodedAction{operation, args.to_json()});
    });
}

// Four parameters: "value", a required number bounded to 0 through 1; "choice", a required pick of
// two outputs; "keep", an optional boolean; and "label", an optional choice with no options, which
// therefore takes free text.
ActionSpec brightness_spec() {
    std::vector<ActionParam> params = {
        ActionParam::number("value", "Value").with_schema({0.0, 1.0}),
        ActionParam::choice("choice", "Output", {"eDP-1", "HDMI-1"}),
        ActionParam::boolean("keep", "Keep").optional(),
        ActionParam::choice("label", "Label").optional(),
    };
    return ActionSpec("set-brightness", "Set brightness", "Brightness of one output",
                      std::move(params), OperationKind::Effect, "settings.display-operation",
                      echo("settings.display-operation"));
}

// Every failure has kind InvalidArguments, names the action "set-brightness" and carries exactly
// the listed message. Bounds are inclusive, so 1 passes and 1.5 fails. A null given for a required
// parameter counts as missing, a null for an optional one counts as absent, and unknown members
// are ignored. Bounds print as 0 and 1, without decimals.
TEST(ActionSpecBuildJson, OneArgumentRuleForRequiredKindsChoicesAndBounds) {
    struct Case {
        const char* name;
        const char* args;
        const char* error;  // nullptr when the arguments fit
    };
    const Case cases[] = {
        {"all fit", R"({"value":0.5,"choice":"eDP-1"})", nullptr},
        {"bounds are inclusive", R"({"value":1,"choice":"HDMI-1","keep":true})", nullptr},
        {"unknown members are ignored", R"({"value":0,"choice":"eDP-1","extra":[1]})", nullptr},
        {"optional null is absent", R"({"value":0,"choice":"eDP-1","keep":null})", nullptr},
        {"free text when no choices", R"({"value":0,"choice":"eDP-1","label":"any"})", nullptr},
        {"missing required", R"({"choice":"eDP-1"})", R"(missing required argument "value")"},
        {"required null", R"({"value":null,"choice":"eDP-1"})",
         R"(missing required argument "value")"},
        {"number as text", R"({"value":"0.5","choice":"eDP-1"})",
         R"(argument "value" must be a finite number)"},
        {"below minimum", R"({"value":-0.01,"choice":"eDP-1"})",
         R"(argument "value" must be at least 0)"},
        {"above maximum", R"({"value":1.5,"choice":"eDP-1"})",
         R"(argument "value" must be at most 1)"},
        {"not a choice", R"({"value":0.5,"choice":"DP-3"})",
         R"(argument "choice" must be one of: eDP-1, HDMI-1)"},
        {"choice as number", R"({"value":0.5,"choice":1})", R"(argument "choice" must be a text)"},
        {"boolean as number", R"({"value":0.5,"choice":"eDP-1","keep":1})",
         R"(argument "keep" must be a boolean)"},
        {"free text param given a bool", R"({"value":0,"choice":"eDP-1","label":true})",
         R"(argument "label" must be a text)"},
        {"not an object", R"([0.5])", "arguments must be a JSON object"},
        {"malformed", R"({"value":)",
         "arguments are not valid JSON: EOF while parsing a value at line 1 column 9"},
        {"member twice", R"({"value":0.5,"value":0.6,"choice":"eDP-1"})",
         "arguments name a member more than once"},
    };
    const ActionSpec spec = brightness_spec();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = spec.build_json(std::string_view(c.args));
        if (c.error == nullptr) {
            ASSERT_TRUE(built) << built.error().text();
            EXPECT_EQ(built->operation, "settings.display-operation");
        } else {
            ASSERT_FALSE(built);
            EXPECT_EQ(built.error().kind, ActionErrorKind::InvalidArguments);
            EXPECT_EQ(built.error().action, "set-brightness");
            EXPECT_EQ(built.error().message, c.error);
        }
    }
}

// NaN and infinity cannot be written in JSON, so they are passed through with(). The counter,
// captured by reference, proves the handler never ran for them. The parameter has no schema
// bounds, so 2.0 is accepted.
TEST(ActionSpecBuildJson, NonFiniteNumbersNeverReachTheHandler) {
    int calls = 0;
    auto counting = std::make_shared<const ActionHandler>([&](const ActionArgs&) {
        ++calls;
        return std::expected<EncodedAction, ActionError>(EncodedAction{"op", "{}"});
    });
    ActionSpec spec("level", "Level", "", {ActionParam::number("value", "Value")},
                    OperationKind::Effect, std::nullopt, counting);
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(spec.build_json(ActionArgs().with("value", bad)));
    }
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(spec.build_json(ActionArgs().with("value", 2.0)));
    EXPECT_EQ(calls, 1);
}

// When the spec names an operation, the handler's EncodedAction must carry that same name or the
// build fails with OperationMismatch. With no name, any operation is accepted.
TEST(ActionSpecBuildJson, HandlerResultIsHeldToTheNamedOperation) {
    struct Case {
        const char* name;
        std::optional<std::string> operation_name;
        std::string produced;
        bool ok;
    };
    const Case cases[] = {
        {"matching", "settings.audio-operation", "settings.audio-operation", true},
        {"mismatch", "settings.audio-operation", "settings.display-operation", false},
        {"no name to enforce", std::nullopt, "anything", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionSpec spec("mute", "Mute", "", {}, OperationKind::Effect, c.operation_name,
                        echo(c.produced));
        auto built = spec.build_json(ActionArgs{});
        EXPECT_EQ(built.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(built.error().kind, ActionErrorKind::OperationMismatch);
        }
    }
}

// A null handler makes build_json fail with ActionNotExported even though the empty arguments fit
// the empty parameter list.
TEST(ActionSpec, SpecWithoutHandlerIsNotExported) {
    ActionSpec spec("open", "Open", "", {}, OperationKind::Navigation, std::nullopt, nullptr);
    auto built = spec.build_json(ActionArgs{});
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().kind, ActionErrorKind::ActionNotExported);
}

// Configuration and Effect change state, while Navigation's profile is marks {0,0,0,0,1}.
// with_contract returns an expected value: it accepts one contract and refuses a second attach. It
// also refuses an output schema of "[1]" where an object schema is accepted.
TEST(ActionSpec, EffectProfileFollowsTheKindAndContractAttachesOnce) {
    EXPECT_TRUE(effect_profile_for(OperationKind::Configuration).changes_state());
    EXPECT_TRUE(effect_profile_for(OperationKind::Effect).changes_state());
    EXPECT_EQ(effect_profile_for(OperationKind::Navigation), (EffectProfile{{0, 0, 0, 0, 1}}));

    ActionContract contract{{"device-local", "storage"},
                            R"({"type":"string"})",
                            effect_profile_for(OperationKind::Effect),
                            {0, 2},
                            {1, 3}};
    auto with = ActionSpec("cleanup-caches", "Clean up", "", {}, OperationKind::Effect,
                           std::nullopt, echo("op"))
                    .with_contract(contract);
    ASSERT_TRUE(with);
    EXPECT_EQ(with->contract(), contract);
    EXPECT_FALSE(std::move(*with).with_contract(contract)) << "a second contract is refused";

    ActionContract broken = contract;
    broken.output_schema = "[1]";
    EXPECT_FALSE(ActionSpec("x", "X", "", {}, OperationKind::Effect, std::nullopt, echo("op"))
                     .with_contract(broken));

    // destructive() and privileged() chain on the temporary and each sets its own mark.
    ActionSpec marked =
        ActionSpec("remove", "Remove", "", {}, OperationKind::Effect, std::nullopt, echo("op"))
            .destructive()
            .privileged();
    EXPECT_TRUE(marked.is_destructive());
    EXPECT_TRUE(marked.is_privileged());

    // An action that only fetches clears the state-change mark, its contract's too.
    auto fetch =
        ActionSpec("check", "Check", "", {}, OperationKind::Effect, std::nullopt, echo("op"))
            .with_contract(contract);
    ASSERT_TRUE(fetch);
    ASSERT_TRUE(fetch->effect().changes_state());
    // without_state_change clears the state-change mark on both the spec and its contract, but
    // leaves mark 4 equal to the Effect profile's.
    const ActionSpec reading = std::move(*fetch).without_state_change();
    EXPECT_FALSE(reading.effect().changes_state());
    EXPECT_FALSE(reading.contract()->effect.changes_state());
    EXPECT_EQ(reading.effect().marks[4], effect_profile_for(OperationKind::Effect).marks[4]);
}

// Parameters appear as properties in declared order. Bounds are written as 0.0 and 1.0, choices
// become an enum, and a choice with no options is a plain string. "required" lists the
// non-optional parameters in order, and the spec's description becomes the schema description.
TEST(ActionSpec, DerivedInputDescribesEveryParameterInOrder) {
    EXPECT_EQ(
        brightness_spec().input(),
        R"({"type":"object","description":"Brightness of one output","properties":{)"
        R"("value":{"type":"number","title":"Value","minimum":0.0,"maximum":1.0},)"
        R"("choice":{"type":"string","enum":["eDP-1","HDMI-1"],"title":"Output"},)"
        R"("keep":{"type":"boolean","title":"Keep"},"label":{"type":"string","title":"Label"}},)"
        R"("required":["value","choice"]})");
}

}  // namespace
}  // namespace mirn::actions
