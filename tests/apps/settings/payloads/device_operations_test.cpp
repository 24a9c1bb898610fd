/*
 * Checks the update, keyboard source, input, time and date, and power operation payloads against
 * the shared helpers. The tests give one canonical payload per variant, then alternative spellings
 * that must write back in canonical form, such as escapes, whitespace, exponents and array bodies.
 * The longest group of refusals pins down how the reader reports malformed JSON, wrong types,
 * integer ranges and duplicate or missing fields, each with a line and column. A last test shows
 * that the text reader keeps bytes that the byte reader refuses as invalid UTF-8.
 */
#include <gtest/gtest.h>

#include "payload_cases.hpp"
#include "payloads/payload.hpp"

namespace settings::actions {
namespace {

using testing::ErrorCase;
using testing::FormCase;

TEST(DeviceOperations, EveryVariantRoundTrips) {
    testing::expect_round_trip<UpdateOperation>({
        R"("Check")",
        R"("Restart")",
        R"("ReviewRollback")",
        R"("Rollback")",
        R"("RefreshFirmware")",
        R"("InstallFirmware")",
        R"({"SetAutomatic":{"enabled":true}})",
        R"({"SetSchedule":{"schedule":"Weekly"}})",
        R"({"SetMetered":{"allowed":false}})",
    });
    // These raw strings use the delimiter j because the label "English (US)" contains )" which
    // would end a plain raw string. 18446744073709551615 is the largest 64-bit value, the upper
    // end of the usize index.
    testing::expect_round_trip<KeyboardSourceOperation>({
        R"j({"Add":{"label":"English (US)"}})j",
        R"({"MoveUp":{"index":0}})",
        R"({"MoveDown":{"index":1}})",
        R"({"Remove":{"index":18446744073709551615}})",
    });
    // Pointer speed accepts negative floats, and a float that is already whole, such as 1.0, is
    // written with its fraction.
    testing::expect_round_trip<InputOperation>({
        R"({"SetTouchpadNaturalScroll":{"enabled":true}})",
        R"({"SetMouseNaturalScroll":{"enabled":false}})",
        R"({"SetTapToClick":{"enabled":true}})",
        R"({"SetTouchpadPointerSpeed":{"value":-0.25}})",
        R"({"SetMousePointerSpeed":{"value":1.0}})",
        R"({"SetKeyRepeat":{"value":0.5}})",
        R"({"SetTapDrag":{"enabled":true}})",
        R"({"SetDisableWhileTyping":{"enabled":false}})",
        R"({"SetMiddleEmulation":{"enabled":true}})",
        R"({"SetLeftHanded":{"enabled":false}})",
        R"({"SetTouchpadGestures":{"enabled":true}})",
        R"({"SetAccelerationProfile":{"profile":"Adaptive"}})",
        R"({"SetComposeKey":{"key":"Right Alt"}})",
        R"j({"SetActiveSource":{"label":"English (US)"}})j",
    });
    testing::expect_round_trip<TimeDateOperation>({
        R"({"SetAutomaticTime":{"enabled":true}})",
        R"({"SetTimezone":{"timezone":"Europe/Amsterdam"}})",
        R"({"SetHourCycle":{"h24":false}})",
    });
    // The charge limit is an unsigned integer, while timeouts and actions are carried as free-text
    // labels.
    testing::expect_round_trip<PowerOperation>({
        R"({"SetChargeLimit":{"percent":80}})",
        R"({"SetProfile":{"profile":"Balanced"}})",
        R"({"SetAutoSuspend":{"enabled":true}})",
        R"({"SetBlankTimeout":{"label":"5 minutes"}})",
        R"({"SetLockTimeout":{"label":"Never"}})",
        R"({"SetSuspendTimeout":{"profile":"saver","label":"5 minutes"}})",
        R"({"SetLidAction":{"action":"Suspend"}})",
        R"({"SetPowerKeyAction":{"action":"Lock screen"}})",
        R"({"SetCriticalAction":{"action":"Hibernate"}})",
    });
}

TEST(DeviceOperations, AlternativeFormsReadAsTheSameValue) {
    const FormCase update[] = {
        {"unit as object", R"({"Check":null})", R"("Check")"},
        {"whitespace everywhere", " { \"SetSchedule\" : { \"schedule\" : \"Daily\" } } \r\n\t",
         R"({"SetSchedule":{"schedule":"Daily"}})"},
        {"unknown member skipped", R"({"SetAutomatic":{"enabled":true,"note":[1,{"a":null}]}})",
         R"({"SetAutomatic":{"enabled":true}})"},
        {"array body", R"({"SetMetered":[true]})", R"({"SetMetered":{"allowed":true}})"},
        {"escaped name and text", R"("\u0043heck")", R"("Check")"},
        {"text escapes rewritten minimally", R"({"SetSchedule":{"schedule":"a\/b\u00e9\"\n"}})",
         "{\"SetSchedule\":{\"schedule\":\"a/b\xC3\xA9\\\"\\n\"}}"},
    };
    testing::expect_forms<UpdateOperation>(update);

    // In the array body, "saver" is profile and "5 minutes" is label, by their positions.
    const FormCase power[] = {
        {"array body with two fields", R"({"SetSuspendTimeout":["saver","5 minutes"]})",
         R"({"SetSuspendTimeout":{"profile":"saver","label":"5 minutes"}})"},
        {"fields in another order",
         R"({"SetSuspendTimeout":{"label":"5 minutes","x":{"y":[[]]},"profile":"saver"}})",
         R"({"SetSuspendTimeout":{"profile":"saver","label":"5 minutes"}})"},
        {"largest u32", R"({"SetChargeLimit":{"percent":4294967295}})",
         R"({"SetChargeLimit":{"percent":4294967295}})"},
    };
    testing::expect_forms<PowerOperation>(power);

    // 25e-2 is written as 0.25. 1e-400 is below the smallest double and reads as 0.0 rather than
    // being refused, unlike 1e400 among the power refusals.
    const FormCase input[] = {
        {"integer for float", R"({"SetKeyRepeat":{"value":1}})",
         R"({"SetKeyRepeat":{"value":1.0}})"},
        {"exponent for float", R"({"SetKeyRepeat":{"value":25e-2}})",
         R"({"SetKeyRepeat":{"value":0.25}})"},
        {"tiny float", R"({"SetKeyRepeat":{"value":1e-400}})", R"({"SetKeyRepeat":{"value":0.0}})"},
    };
    testing::expect_forms<InputOperation>(input);
}

TEST(DeviceOperations, RefusalsCarryTheirMessages) {
    // In "two variants", column 36 is the comma after the first variant's closing brace, so a
    // second key counts as trailing text. A key in the wrong case is skipped as unknown, so the
    // refusal is the missing field at the closing brace. An extra array element is reported as
    // trailing characters, while too few elements are reported as an invalid length. An empty
    // payload reports column 0.
    const ErrorCase update[] = {
        {"unit with a map", R"({"Check":{}})",
         "invalid type: map, expected unit at line 1 column 10"},
        {"unit with a boolean", R"({"Check":true})",
         "invalid type: boolean `true`, expected unit at line 1 column 13"},
        {"record variant as bare string", R"("SetMetered")",
         "invalid type: unit variant, expected struct variant at line 1 column 12"},
        {"case counts", R"("check")",
         "unknown variant `check`, expected one of `Check`, `Restart`, `ReviewRollback`, "
         "`Rollback`, `RefreshFirmware`, `InstallFirmware`, `SetAutomatic`, `SetSchedule`, "
         "`SetMetered` at line 1 column 7"},
        {"unknown key", R"({"SetSchedulE":{"schedule":"Daily"}})",
         "unknown variant `SetSchedulE`, expected one of `Check`, `Restart`, `ReviewRollback`, "
         "`Rollback`, `RefreshFirmware`, `InstallFirmware`, `SetAutomatic`, `SetSchedule`, "
         "`SetMetered` at line 1 column 14"},
        {"two variants", R"({"SetSchedule":{"schedule":"Daily"},"Check":null})",
         "trailing characters at line 1 column 36"},
        {"missing field", R"({"SetSchedule":{}})", "missing field `schedule` at line 1 column 17"},
        {"field name case counts", R"({"SetSchedule":{"Schedule":"Daily"}})",
         "missing field `schedule` at line 1 column 35"},
        {"duplicate field", R"({"SetSchedule":{"schedule":"Daily","schedule":"Weekly"}})",
         "duplicate field `schedule` at line 1 column 45"},
        {"string body", R"({"SetSchedule":"Daily"})",
         "invalid type: string \"Daily\", expected struct variant UpdateOperation::SetSchedule at "
         "line 1 column 22"},
        {"null body", R"({"SetSchedule":null})",
         "invalid type: null, expected struct variant UpdateOperation::SetSchedule at line 1 "
         "column 19"},
        {"long array", R"({"SetAutomatic":[true,false]})",
         "trailing characters at line 1 column 23"},
        {"array ending in a comma", R"({"SetAutomatic":[true,]})",
         "trailing comma at line 1 column 23"},
        {"short array", R"({"SetSchedule":[]})",
         "invalid length 0, expected struct variant UpdateOperation::SetSchedule with 1 element at "
         "line 1 column 17"},
        {"string for boolean", R"({"SetAutomatic":{"enabled":"true"}})",
         "invalid type: string \"true\", expected a boolean at line 1 column 33"},
        {"number for text", R"({"SetSchedule":{"schedule":7}})",
         "invalid type: integer `7`, expected a string at line 1 column 28"},
        {"text after the payload", "\"Check\" x", "trailing characters at line 1 column 9"},
        {"second payload", "\"Check\"\n\"Check\"", "trailing characters at line 2 column 1"},
        {"number payload", "1", "expected value at line 1 column 1"},
        {"empty payload", "", "EOF while parsing a value at line 1 column 0"},
        {"empty object", "{}", "expected value at line 1 column 2"},
        {"non-string key", "{null:1}", "key must be a string at line 1 column 2"},
        {"unterminated", R"({"SetAutomatic":{"enabled":true})",
         "EOF while parsing an object at line 1 column 32"},
    };
    testing::expect_errors<UpdateOperation>(update);

    // A whole float such as 80.0, or 1e2 which the message shows as 100.0, is still refused as a
    // float for a u32. 1e400 does not fit a double at all and fails as out of range.
    const ErrorCase power[] = {
        {"short array", R"({"SetSuspendTimeout":["saver"]})",
         "invalid length 1, expected struct variant PowerOperation::SetSuspendTimeout with 2 "
         "elements at line 1 column 30"},
        {"beyond u32", R"({"SetChargeLimit":{"percent":4294967296}})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 39"},
        {"negative u32", R"({"SetChargeLimit":{"percent":-1}})",
         "invalid value: integer `-1`, expected u32 at line 1 column 31"},
        {"whole float for u32", R"({"SetChargeLimit":{"percent":80.0}})",
         "invalid type: floating point `80.0`, expected u32 at line 1 column 33"},
        {"exponent for u32", R"({"SetChargeLimit":{"percent":1e2}})",
         "invalid type: floating point `100.0`, expected u32 at line 1 column 32"},
        {"beyond the double range", R"({"SetChargeLimit":{"percent":1e400}})",
         "number out of range at line 1 column 34"},
    };
    testing::expect_errors<PowerOperation>(power);

    // Null is refused for a float, which is why a non-finite value written as null cannot be read
    // back.
    const ErrorCase input[] = {
        {"null for float", R"({"SetKeyRepeat":{"value":null}})",
         "invalid type: null, expected f64 at line 1 column 29"},
        {"float beyond the double range", R"({"SetKeyRepeat":{"value":-2e308}})",
         "number out of range at line 1 column 31"},
        {"string for float", R"({"SetKeyRepeat":{"value":"0.5"}})",
         "invalid type: string \"0.5\", expected f64 at line 1 column 30"},
    };
    testing::expect_errors<InputOperation>(input);

    // 18446744073709551616 is one above the 64-bit maximum, so it is read as a float and refused
    // for its type, not its value.
    const ErrorCase keyboard[] = {
        {"negative index", R"({"MoveUp":{"index":-1}})",
         "invalid value: integer `-1`, expected usize at line 1 column 21"},
        {"index beyond 64 bits", R"({"MoveUp":{"index":18446744073709551616}})",
         "invalid type: floating point `18446744073709551616.0`, expected usize at line 1 column "
         "39"},
        {"label as unit", R"("Add")",
         "invalid type: unit variant, expected struct variant at line 1 column 5"},
    };
    testing::expect_errors<KeyboardSourceOperation>(keyboard);
}

TEST(DeviceOperations, OnlyByteInputMustBeUtf8) {
    // The schedule ends in the byte 0xFF, so it is not valid UTF-8.
    const std::string payload = "{\"SetSchedule\":{\"schedule\":\"Daily\xFF\"}}";
    const auto bytes = parse_operation<UpdateOperation>(payload);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().message, "invalid UTF-8 at line 1 column 34");
    const auto text = parse_operation_text<UpdateOperation>(payload);
    ASSERT_TRUE(text.has_value()) << text.error().message;
    // The text reader keeps that byte unchanged in the decoded schedule.
    EXPECT_EQ(std::get<update::SetSchedule>(*text).schedule, "Daily\xFF");

    // The bad bytes sit inside an array in an unknown member, so they are checked even though the
    // member is skipped.
    const std::string in_unknown = "{\"SetTimezone\":{\"timezone\":\"UTC\",\"x\":[\"\xC0\xAF\"]}}";
    ASSERT_FALSE(parse_operation<TimeDateOperation>(in_unknown).has_value());
    // reason holds the message without its line and column.
    EXPECT_EQ(parse_operation<TimeDateOperation>(in_unknown).error().reason, "invalid UTF-8");
}

}  // namespace
}  // namespace settings::actions
