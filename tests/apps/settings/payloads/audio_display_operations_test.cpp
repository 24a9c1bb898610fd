/*
 * Checks that audio and display operation payloads are read from JSON and written back in a single
 * canonical form, using the shared round-trip, form and error helpers. Each variant is written
 * once, in declaration order. Looser spellings must read as the same value as their canonical
 * text, for example a unit given as an object with null, a body given as an array or an optional
 * left out. Refusals must carry exact messages that end in a line and column. Byte input is
 * checked for UTF-8 while text input is not, and a non-finite float is written as a null that does
 * not read back.
 */
#include <gtest/gtest.h>

#include "payload_cases.hpp"
#include "payloads/payload.hpp"

namespace settings::actions {
namespace {

using testing::ErrorCase;
using testing::FormCase;

// expect_round_trip asserts one payload per variant and that payload i reads as variant index i,
// so a variant added to AudioOperation needs its payload at the matching position here. 4294967295
// is the largest u32, so the full range must be written back unchanged. RouteStream's absent
// device is written as an explicit null, not left out.
TEST(AudioDisplayOperations, EveryVariantRoundTrips) {
    testing::expect_round_trip<AudioOperation>({
        R"({"SetOutputVolume":{"value":0.5}})",
        R"({"SetOutputMuted":{"muted":true}})",
        R"({"SetInputVolume":{"value":0.75}})",
        R"({"SetBalance":{"value":-1.0}})",
        R"({"SetMono":{"enabled":true}})",
        R"({"SetDeviceProfile":{"device_id":57,"profile_index":2}})",
        R"({"RouteStream":{"stream_id":88,"playback":true,"device_id":null}})",
        R"({"SetStreamVolume":{"stream_id":88,"value":0.75}})",
        R"({"SetStreamMuted":{"stream_id":88,"muted":false}})",
        R"("ToggleDiagnostics")",
        R"({"TestChannel":{"left":true}})",
        R"("ToggleMicrophoneMeter")",
        R"({"SelectOutput":{"device_id":4294967295}})",
        R"({"SelectInput":{"device_id":57}})",
        R"({"RoutePlayback":{"stream_id":88,"device_id":57}})",
        R"({"RouteRecording":{"stream_id":89,"device_id":58}})",
    });
    // SetMode's mode is written as an object with width, height and refresh_mhz in that order. The
    // transform is written as a lowercase string, and an absent colour profile is written as null.
    testing::expect_round_trip<DisplayOperation>({
        R"({"SetBrightness":{"value":0.8}})",
        R"({"SetAutoBrightness":{"enabled":true}})",
        R"({"SetNightLight":{"enabled":false}})",
        R"({"SetNightLightTemperature":{"label":"Warm"}})",
        R"({"SetScale":{"label":"150%"}})",
        R"({"SetPrimary":{"connector":"eDP-1","primary":true}})",
        R"({"SetOutputScale":{"connector":"eDP-1","label":"125%"}})",
        R"({"SetPosition":{"connector":"eDP-1","label":"Left"}})",
        R"({"SetMirror":{"connector":"HDMI-A-1","label":"eDP-1"}})",
        R"({"SetModeLabel":{"connector":"eDP-1","label":"1920 x 1080 @ 60 Hz"}})",
        R"({"SetTransformLabel":{"connector":"eDP-1","label":"Portrait"}})",
        R"({"SetColorProfileLabel":{"connector":"eDP-1","label":"sRGB"}})",
        R"({"SetEnabled":{"connector":"eDP-1","enabled":false}})",
        R"({"SetMode":{"connector":"eDP-1","mode":{"width":1920,"height":1080,"refresh_mhz":60000}}})",
        R"({"SetTransform":{"connector":"eDP-1","transform":"rotate90"}})",
        R"({"SetHdr":{"connector":"eDP-1","enabled":true}})",
        R"({"SetVrr":{"connector":"eDP-1","enabled":false}})",
        R"({"SetColorProfile":{"connector":"eDP-1","profile":null}})",
        R"("Apply")",
        R"("Confirm")",
        R"("Revert")",
        R"("Discard")",
    });
}

// Each case reads the input, writes it, and checks that the written text reads back as the same
// value, so every form here has exactly one canonical spelling.
TEST(AudioDisplayOperations, AlternativeFormsReadAsTheSameValue) {
    // An array body gives the fields by position in declaration order, and the integer 1 is
    // written back as 1.0 because the field is a float.
    const FormCase audio[] = {
        {"unit as object", R"({"ToggleMicrophoneMeter":null})", R"("ToggleMicrophoneMeter")"},
        {"optional device absent", R"({"RouteStream":{"playback":false,"stream_id":3}})",
         R"({"RouteStream":{"stream_id":3,"playback":false,"device_id":null}})"},
        {"optional device given", R"({"RouteStream":[3,true,57]})",
         R"({"RouteStream":{"stream_id":3,"playback":true,"device_id":57}})"},
        {"integer for float", R"({"SetOutputVolume":{"value":1}})",
         R"({"SetOutputVolume":{"value":1.0}})"},
        {"array body", R"({"SetStreamVolume":[88,0.75]})",
         R"({"SetStreamVolume":{"stream_id":88,"value":0.75}})"},
    };
    testing::expect_forms<AudioOperation>(audio);

    // A mode array is read as width, height, refresh_mhz, so [1920,1080,60000] becomes the object
    // form. Object members may come in any order, and unknown members such as depth are skipped
    // even when they hold arrays.
    const FormCase display[] = {
        {"unit as object", R"({"Revert":null})", R"("Revert")"},
        {"mode as array", R"({"SetMode":{"connector":"eDP-1","mode":[1920,1080,60000]}})",
         R"({"SetMode":{"connector":"eDP-1","mode":{"width":1920,"height":1080,"refresh_mhz":60000}}})"},
        {"mode members in any order, extra ones skipped",
         R"({"SetMode":["eDP-1",{"refresh_mhz":1,"depth":[30],"height":2,"width":3}]})",
         R"({"SetMode":{"connector":"eDP-1","mode":{"width":3,"height":2,"refresh_mhz":1}}})"},
        {"transform as object",
         R"({"SetTransform":{"connector":"x","transform":{"rotate270":null}}})",
         R"({"SetTransform":{"connector":"x","transform":"rotate270"}})"},
        {"profile absent", R"({"SetColorProfile":{"connector":"eDP-1"}})",
         R"({"SetColorProfile":{"connector":"eDP-1","profile":null}})"},
        {"profile given", R"({"SetColorProfile":{"profile":"sRGB","connector":"eDP-1"}})",
         R"({"SetColorProfile":{"connector":"eDP-1","profile":"sRGB"}})"},
        {"keys in any order, unknown ones skipped",
         R"({"SetEnabled":{"enabled":false,"label":"Left","connector":"eDP-1"}})",
         R"({"SetEnabled":{"connector":"eDP-1","enabled":false}})"},
    };
    testing::expect_forms<DisplayOperation>(display);
}

// Columns count from 1 and point at the last character read. For example, "SetMono" with its
// quotes is 9 characters long, so the refusal is at column 9, the closing quote.
TEST(AudioDisplayOperations, RefusalsCarryTheirMessages) {
    // An array body must give every position, even RouteStream's optional device, which may only
    // be left out in the object form. 4294967296 is one above the largest u32, so it is refused
    // even inside the optional.
    const ErrorCase audio[] = {
        {"record variant as bare string", R"("SetMono")",
         "invalid type: unit variant, expected struct variant at line 1 column 9"},
        {"array without the optional position", R"({"RouteStream":[88,true]})",
         "invalid length 2, expected struct variant AudioOperation::RouteStream with 3 elements at "
         "line 1 column 24"},
        {"short array", R"({"SetStreamVolume":[88]})",
         "invalid length 1, expected struct variant AudioOperation::SetStreamVolume with 2 "
         "elements at line 1 column 23"},
        {"fraction for u32", R"({"SetStreamMuted":{"stream_id":1.5,"muted":true}})",
         "invalid type: floating point `1.5`, expected u32 at line 1 column 34"},
        {"negative u32", R"({"SelectInput":{"device_id":-57}})",
         "invalid value: integer `-57`, expected u32 at line 1 column 31"},
        {"beyond u32 in the optional", R"({"RouteStream":[1,true,4294967296]})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 33"},
    };
    testing::expect_errors<AudioOperation>(audio);

    // Transform names match only in lowercase. A repeated key is refused inside the nested mode
    // object as well. A negative number in the mode array is refused as a u32 value rather than as
    // a type.
    const ErrorCase display[] = {
        {"transform name case counts",
         R"({"SetTransform":{"connector":"eDP-1","transform":"Rotate270"}})",
         "unknown variant `Rotate270`, expected one of `normal`, `rotate90`, `rotate180`, "
         "`rotate270` at line 1 column 60"},
        {"mode without refresh",
         R"({"SetMode":{"connector":"eDP-1","mode":{"width":1,"height":2}}})",
         "missing field `refresh_mhz` at line 1 column 61"},
        {"mode with a repeated key",
         R"({"SetMode":{"connector":"e","mode":{"width":1,"width":1,"height":2,"refresh_mhz":3}}})",
         "duplicate field `width` at line 1 column 53"},
        {"short mode array", R"({"SetMode":{"connector":"e","mode":[1920,1080]}})",
         "invalid length 2, expected struct OutputMode with 3 elements at line 1 column 46"},
        {"negative mode field", R"({"SetMode":["e",[1920,-1080,60000]]})",
         "invalid value: integer `-1080`, expected u32 at line 1 column 27"},
        {"short array", R"({"SetMode":["eDP-1"]})",
         "invalid length 1, expected struct variant DisplayOperation::SetMode with 2 elements at "
         "line 1 column 20"},
        {"record variant as bare string", R"("SetHdr")",
         "invalid type: unit variant, expected struct variant at line 1 column 8"},
        {"unit with a value", R"({"Apply":[]})",
         "invalid type: sequence, expected unit at line 1 column 10"},
    };
    testing::expect_errors<DisplayOperation>(display);
}

// The label holds the byte 0xF8, which never appears in UTF-8.
TEST(AudioDisplayOperations, OnlyByteInputMustBeUtf8) {
    const std::string payload = "{\"SetPosition\":{\"connector\":\"eDP-1\",\"label\":\"\xF8\"}}";
    const auto bytes = parse_operation<DisplayOperation>(payload);
    ASSERT_FALSE(bytes.has_value());
    // The byte reader refuses at column 46, the position of that byte inside the label.
    EXPECT_EQ(bytes.error().message, "invalid UTF-8 at line 1 column 46");
    // The same string read as text is accepted, so only the byte reader checks UTF-8.
    EXPECT_TRUE(parse_operation_text<DisplayOperation>(payload).has_value());
    // The bad byte sits in the key of an unknown member, which would otherwise be skipped, so the
    // check also covers text that is not kept.
    EXPECT_FALSE(parse_operation<AudioOperation>("{\"SetMono\":{\"enabled\":true,\"\xC1\":1}}"));
}

// The writer turns infinity into null, but the reader refuses null for a float, so such a value
// cannot round trip. operation_json_finite reports this by returning no text at all.
TEST(AudioDisplayOperations, NonFiniteFloatIsWrittenAsNullThatDoesNotReadBack) {
    const AudioOperation volume = audio::SetOutputVolume{std::numeric_limits<double>::infinity()};
    EXPECT_EQ(operation_json(volume), R"({"SetOutputVolume":{"value":null}})");
    EXPECT_FALSE(parse_operation<AudioOperation>(operation_json(volume)).has_value());
    EXPECT_FALSE(operation_json_finite(volume).has_value());
    // For a finite value, operation_json_finite gives the same text as operation_json.
    EXPECT_EQ(operation_json_finite(AudioOperation{audio::SetOutputVolume{0.5}}).value_or(""),
              R"({"SetOutputVolume":{"value":0.5}})");
}

}  // namespace
}  // namespace settings::actions
