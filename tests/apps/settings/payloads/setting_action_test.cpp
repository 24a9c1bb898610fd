/*
 * Tests the SettingsAction payload from several sides. Each value kind (Bool, Int, Float, Text) is
 * written to JSON text, shown as debug text and parsed back to an equal action. Other accepted
 * input forms must come out as the same canonical text. Refused inputs must carry their exact
 * message with line and column. A NaN float is written as null, and the value tree must have the
 * same members and order as the written text.
 */
#include "payloads/setting_action.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json.hpp"
#include "payload_cases.hpp"
#include "payloads/payload.hpp"

namespace settings::actions {
namespace {

using testing::ErrorCase;
using testing::FormCase;

// Builds a SetSetting action from a key and a value, both moved in, so each case reads as a single
// call.
SettingsAction set(std::string key, SettingValue value) {
    return setting::SetSetting{std::move(key), std::move(value)};
}

// The Int case uses INT64_MIN and the Text case holds quotes and a newline, so the range edge and
// string escaping are covered in both the JSON and the debug form.
TEST(SettingAction, WritesReadsAndDescribesEachValueKind) {
    const struct {
        SettingsAction action;
        std::string json;
        std::string debug;
    } cases[] = {
        {set("text.check_spelling", setting_value::Bool{true}),
         R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":true}}})",
         R"(SetSetting { key: "text.check_spelling", value: Bool(true) })"},
        {set("a", setting_value::Int{INT64_MIN}),
         R"({"SetSetting":{"key":"a","value":{"Int":-9223372036854775808}}})",
         R"(SetSetting { key: "a", value: Int(-9223372036854775808) })"},
        {set("a", setting_value::Float{1.25}),
         R"({"SetSetting":{"key":"a","value":{"Float":1.25}}})",
         R"(SetSetting { key: "a", value: Float(1.25) })"},
        {set("appearance.theme", setting_value::Text{"say \"dark\"\n"}),
         R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"say \"dark\"\n"}}})",
         R"(SetSetting { key: "appearance.theme", value: Text("say \"dark\"\n") })"},
    };
    // Each case goes three ways: the action is written to JSON, it is described as debug text, and
    // the expected JSON is parsed back and must equal the original action.
    for (const auto& c : cases) {
        EXPECT_EQ(operation_json(c.action), c.json);
        EXPECT_EQ(debug_text(c.action), c.debug);
        const auto back = parse_operation<SettingsAction>(c.json);
        // ASSERT ends the iteration on a failed parse, so the parsed action is never dereferenced,
        // and the parser's message is printed.
        ASSERT_TRUE(back.has_value()) << c.json << ": " << back.error().message;
        EXPECT_EQ(*back, c.action) << c.json;
    }
    // A Float that holds a whole number is still shown with a fraction, "2.0", which keeps it
    // apart from Int(2). A bare SettingValue is written as a one-member object named after its
    // kind.
    EXPECT_EQ(debug_text(SettingValue{setting_value::Float{2.0}}), "Float(2.0)");
    EXPECT_EQ(operation_json(SettingValue{setting_value::Int{3}}), R"({"Int":3})");
}

// The inputs differ from the canonical text. Keys may come in any order, and an unknown member
// ("note") is skipped. The body may be a two-element array holding key then value. An integer is
// taken for a Float and written back as 2.0, and INT64_MAX is the largest Int accepted.
TEST(SettingAction, AlternativeForms) {
    const FormCase cases[] = {
        {"keys in any order, unknown skipped",
         R"({"SetSetting":{"value":{"Bool":false},"key":"text.check_spelling","note":1}})",
         R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":false}}})"},
        {"array body", R"({"SetSetting":["text.check_spelling",{"Bool":true}]})",
         R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":true}}})"},
        {"integer for float", R"({"SetSetting":{"key":"a","value":{"Float":2}}})",
         R"({"SetSetting":{"key":"a","value":{"Float":2.0}}})"},
        {"largest Int", R"({"SetSetting":{"key":"a","value":{"Int":9223372036854775807}}})",
         R"({"SetSetting":{"key":"a","value":{"Int":9223372036854775807}}})"},
    };
    testing::expect_forms<SettingsAction>(cases);
}

// The column is where the reader stopped. For "missing key", column 37 is the closing brace of the
// 36-character body, where the absence becomes known. For "value names two variants", column 46 is
// the comma after {"Bool":true. 9223372036854775808 is INT64_MAX + 1, so it is refused, while
// 9223372036854775807 passes in AlternativeForms.
TEST(SettingAction, RefusalsCarryTheirMessages) {
    const ErrorCase cases[] = {
        {"missing key", R"({"SetSetting":{"value":{"Bool":true}}})",
         "missing field `key` at line 1 column 37"},
        {"missing value", R"({"SetSetting":{"key":"a"}})",
         "missing field `value` at line 1 column 25"},
        {"short array", R"({"SetSetting":["text.check_spelling"]})",
         "invalid length 1, expected struct variant SettingsAction::SetSetting with 2 elements at "
         "line 1 column 37"},
        {"value names two variants", R"({"SetSetting":{"key":"a","value":{"Bool":true,"Int":1}}})",
         "trailing characters at line 1 column 46"},
        {"bare value", R"({"SetSetting":{"key":"a","value":true}})",
         "expected value at line 1 column 34"},
        {"value variant as bare string", R"({"SetSetting":{"key":"a","value":"Bool"}})",
         "invalid type: unit variant, expected newtype variant at line 1 column 39"},
        {"fraction for Int", R"({"SetSetting":{"key":"a","value":{"Int":1.5}}})",
         "invalid type: floating point `1.5`, expected i64 at line 1 column 43"},
        {"beyond Int", R"({"SetSetting":{"key":"a","value":{"Int":9223372036854775808}}})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 59"},
        {"text for Bool", R"({"SetSetting":{"key":"a","value":{"Bool":"yes"}}})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 46"},
        {"unknown value variant", R"({"SetSetting":{"key":"a","value":{"Double":1}}})",
         "unknown variant `Double`, expected one of `Bool`, `Int`, `Float`, `Text` at line 1 "
         "column 42"},
        {"action as bare string", R"("SetSetting")",
         "invalid type: unit variant, expected struct variant at line 1 column 12"},
        {"unknown action", R"({"Set":{}})",
         "unknown variant `Set`, expected `SetSetting` at line 1 column 6"},
    };
    // Each case is parsed as a SettingsAction and checked against its expected message.
    testing::expect_errors<SettingsAction>(cases);
}

// A NaN cannot be written as a JSON number, so it becomes null. Null does not parse back as a
// Float, so a non-finite value does not survive a round trip. The value tree also holds null at
// the same place.
TEST(SettingAction, NonFiniteFloatIsNullInTextAndTree) {
    const auto action = set("a", setting_value::Float{std::numeric_limits<double>::quiet_NaN()});
    const std::string json = operation_json(action);
    EXPECT_EQ(json, R"({"SetSetting":{"key":"a","value":{"Float":null}}})");
    EXPECT_FALSE(parse_operation<SettingsAction>(json).has_value());
    EXPECT_TRUE(to_json_value(action).find("SetSetting")->find("value")->find("Float")->is_null());
}

// The tree keeps member order: "key" is member 0 of the body. Writing the tree gives exactly the
// text that operation_json gives for the same action.
TEST(SettingAction, ValueTreeHasTheStructureOfTheText) {
    const auto tree = to_json_value(set("text.check_spelling", setting_value::Bool{true}));
    const auto* body = tree.find("SetSetting");
    ASSERT_NE(body, nullptr);
    // The body has exactly two members, key and value, and no others.
    ASSERT_EQ(body->as_object()->size(), 2u);
    EXPECT_EQ(body->as_object()->at(0).first, "key");
    EXPECT_EQ(*body->find("key")->as_string(), "text.check_spelling");
    EXPECT_EQ(*body->find("value")->find("Bool")->as_bool(), true);
    EXPECT_EQ(mirn::json::write(tree),
              R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":true}}})");
}

}  // namespace
}  // namespace settings::actions
