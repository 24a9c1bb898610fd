// The record readers and writers of the preferences document, one table per record.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string_view>

#include "json/json.hpp"
#include "preferences/prefs_json.hpp"

namespace settings {
namespace {

using mirn::settings_store::notification_policy::AppNotificationRule;

template <class T>
struct ReadCase {
    const char* name;
    std::string_view json;
    std::optional<T> expected;  // none: the record is refused
};

template <class T>
void expect_reads(std::span<const ReadCase<T>> cases) {
    for (const ReadCase<T>& c : cases) {
        auto got = mirn::json::read<T>(c.json);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().message;
        EXPECT_TRUE(*got == *c.expected) << c.name;
    }
}

template <class T, class Change>
T with(Change change) {
    T value{};
    change(value);
    return value;
}

TEST(PreferenceRecords, AudioPrefs) {
    const AudioPrefs quiet = with<AudioPrefs>([](auto& a) { a.event_sounds = false; });
    const ReadCase<AudioPrefs> cases[] = {
        {"object, optional members absent",
         R"({"event_sounds": false, "chat_join": true, "chat_leave": true})", quiet},
        {"array stopping after the required members", "[false, true, true]", quiet},
        {"null optional and integer balance",
         R"({"event_sounds": true, "chat_join": true, "chat_leave": true,
             "output_device": null, "input_device": "Mic", "balance": 1})",
         with<AudioPrefs>([](auto& a) {
             a.input_device = "Mic";
             a.balance = 1.0F;
         })},
        {"unknown members ignored",
         R"({"event_sounds": false, "x": [1], "chat_join": true, "chat_leave": true})", quiet},
        {"missing required member", R"({"chat_join": true, "chat_leave": true})", std::nullopt},
        {"array missing a required member", "[false]", std::nullopt},
        {"array longer than the record", "[true, true, true, null, null, 0.5, false, 1]",
         std::nullopt},
        {"wrong kind", R"({"event_sounds": "yes", "chat_join": true, "chat_leave": true})",
         std::nullopt},
        {"null for a required boolean",
         R"({"event_sounds": null, "chat_join": true, "chat_leave": true})", std::nullopt},
        {"not an object or array", "true", std::nullopt},
    };
    expect_reads<AudioPrefs>(cases);
}

TEST(PreferenceRecords, DisplayPrefs) {
    const ReadCase<DisplayPrefs> cases[] = {
        {"short array takes defaults", "[true, false]",
         with<DisplayPrefs>([](auto& d) { d.auto_brightness = true; })},
        {"integer for a float", R"({"auto_brightness": false, "night_light": true, "scale": 2})",
         with<DisplayPrefs>([](auto& d) {
             d.night_light = true;
             d.scale = 2.0;
         })},
        {"array too short", "[true]", std::nullopt},
        {"array too long", "[true, false, 3700, 1.0, 1]", std::nullopt},
        {"fraction for an integer",
         R"({"auto_brightness": false, "night_light": false, "night_light_temperature": 3700.0})",
         std::nullopt},
        {"negative integer",
         R"({"auto_brightness": false, "night_light": false, "night_light_temperature": -1})",
         std::nullopt},
        {"beyond u32",
         R"({"auto_brightness": false, "night_light": false,
             "night_light_temperature": 4294967296})",
         std::nullopt},
        {"missing required member", R"({"scale": 2.0})", std::nullopt},
    };
    expect_reads<DisplayPrefs>(cases);
}

TEST(PreferenceRecords, InputPrefs) {
    const ReadCase<InputPrefs> cases[] = {
        {"empty object is the default", "{}", InputPrefs{}},
        {"empty array is the default", "[]", InputPrefs{}},
        {"empty layout list kept", R"({"keyboard_layouts": []})",
         with<InputPrefs>([](auto& i) { i.keyboard_layouts.clear(); })},
        {"optional integers",
         R"({"key_repeat_delay_ms": 250, "key_repeat_rate_hz": null, "pen_output": "DP-1"})",
         with<InputPrefs>([](auto& i) {
             i.key_repeat_delay_ms = 250;
             i.pen_output = "DP-1";
         })},
        {"layout list of another kind", R"({"keyboard_layouts": ["us", 1]})", std::nullopt},
        {"negative optional integer", R"({"key_repeat_delay_ms": -1})", std::nullopt},
        {"text for a boolean", R"({"tap_to_click": "true"})", std::nullopt},
    };
    expect_reads<InputPrefs>(cases);
}

TEST(PreferenceRecords, PowerPrefs) {
    const ReadCase<PowerPrefs> cases[] = {
        {"required members only", R"({"auto_suspend": false, "blank_minutes": 3})",
         with<PowerPrefs>([](auto& p) {
             p.auto_suspend = false;
             p.blank_minutes = 3;
         })},
        {"variant as a one-key object",
         R"({"auto_suspend": true, "blank_minutes": 10, "lid_close_action": {"lock": null},
             "critical_action": "ignore"})",
         with<PowerPrefs>([](auto& p) {
             p.lid_close_action = PowerAction::Lock;
             p.critical_action = PowerAction::Ignore;
         })},
        {"array up to blank_minutes", "[false, 15, 10, 15, 30, 3]", with<PowerPrefs>([](auto& p) {
             p.auto_suspend = false;
             p.blank_minutes = 3;
         })},
        {"array stopping before blank_minutes", "[false, 15]", std::nullopt},
        {"missing blank_minutes", R"({"auto_suspend": true})", std::nullopt},
        {"fraction for minutes", R"({"auto_suspend": true, "blank_minutes": 2.5})", std::nullopt},
        {"variant name in another case",
         R"({"auto_suspend": true, "blank_minutes": 10, "lid_close_action": "Suspend"})",
         std::nullopt},
        {"variant object with a value",
         R"({"auto_suspend": true, "blank_minutes": 10, "lid_close_action": {"lock": 1}})",
         std::nullopt},
    };
    expect_reads<PowerPrefs>(cases);
}

TEST(PreferenceRecords, UpdateAndAppearancePrefs) {
    const ReadCase<UpdatePrefs> updates[] = {
        {"complete", R"({"auto": false, "channel": "Beta", "last_checked": "Today"})",
         UpdatePrefs{.auto_ = false, .channel = "Beta", .last_checked = "Today"}},
        {"array", R"([true, "Beta", "Never"])", UpdatePrefs{.auto_ = true, .channel = "Beta"}},
        {"missing last_checked", R"({"auto": true, "channel": "Stable"})", std::nullopt},
        {"array missing last_checked", R"([true, "Stable"])", std::nullopt},
        {"number for text", R"({"auto": true, "channel": 1, "last_checked": "Never"})",
         std::nullopt},
    };
    expect_reads<UpdatePrefs>(updates);

    const ReadCase<AppearancePrefs> appearance[] = {
        {"ui_scale defaults",
         R"({"theme": "Light", "high_contrast": true, "reduce_motion": false,
             "text_scale": 1.25})",
         AppearancePrefs{.theme = "Light",
                         .high_contrast = true,
                         .reduce_motion = false,
                         .text_scale = 1.25,
                         .ui_scale = 1.0}},
        {"missing text_scale",
         R"({"theme": "Light", "high_contrast": true, "reduce_motion": false})", std::nullopt},
    };
    expect_reads<AppearancePrefs>(appearance);
}

TEST(PreferenceRecords, NotificationPrefs) {
    NotificationPrefs with_rule;
    with_rule.focus.enabled = true;
    with_rule.per_app["org.chat"] = AppNotificationRule{.banners = true};
    const ReadCase<NotificationPrefs> cases[] = {
        {"empty object is the default", "{}", NotificationPrefs{}},
        {"focus and a rule in array form",
         R"({"focus": {"enabled": true}, "per_app": {"org.chat": [true]}})", with_rule},
        {"duplicate member of a rule", R"({"per_app": {"a": {"banners": true, "banners": false}}})",
         std::nullopt},
        {"rule array too long", R"({"per_app": {"a": [null,null,null,null,null,null,1,1,1,1]}})",
         std::nullopt},
        {"mask beyond u8", R"({"focus": {"weekdays": 300}})", std::nullopt},
        {"fraction for a time", R"({"per_app": {"a": {"muted_until": 1.5}}})", std::nullopt},
    };
    expect_reads<NotificationPrefs>(cases);

    auto minute = mirn::json::read<NotificationPrefs>(R"({"focus": {"start_minute": 1500}})");
    ASSERT_TRUE(minute.has_value());
    EXPECT_EQ(minute->focus.start_minute, 1500) << "no range beyond the width";
}

TEST(PreferenceRecords, AccessibilityPrefsAndLocale) {
    const ReadCase<AccessibilityPrefs> accessibility[] = {
        {"one member", R"({"magnifier_zoom": 2})",
         with<AccessibilityPrefs>([](auto& a) { a.magnifier_zoom = 2; })},
        {"variant", R"({"switch_key_pair": "f9_f10"})",
         with<AccessibilityPrefs>([](auto& a) { a.switch_key_pair = SwitchKeyPair::F9F10; })},
        {"beyond u8", R"({"magnifier_zoom": 300})", std::nullopt},
        {"beyond u16", R"({"screen_reader_rate": 65536})", std::nullopt},
        {"unknown variant", R"({"switch_key_pair": "f9_f1"})", std::nullopt},
    };
    expect_reads<AccessibilityPrefs>(accessibility);

    const ReadCase<Locale> locale[] = {
        {"one member", R"({"currency": "EUR"})", Locale{.currency = Currency::EUR}},
        {"array", R"(["GBP", "Long", "H12", "Imperial", "DecimalComma", "Saturday"])",
         Locale{Currency::GBP, DateFormat::Long, TimeFormat::H12, Measurement::Imperial,
                NumberStyle::DecimalComma, FirstDayOfWeek::Saturday}},
        {"variant in another case", R"({"currency": "eur"})", std::nullopt},
    };
    expect_reads<Locale>(locale);
}

TEST(PreferenceRecords, WritersUseDeclarationOrderAndVariantNames) {
    struct Case {
        const char* name;
        std::string written;
        std::string_view expected;
    };
    const Case cases[] = {
        {"default locale", mirn::json::write(Locale{}),
         R"({"currency":"USD","date_format":"ISO","time_format":"H24","measurement":"Metric",)"
         R"("number_style":"DecimalPoint","first_day_of_week":"Monday"})"},
        {"audio widens the balance",
         mirn::json::write(with<AudioPrefs>([](auto& a) { a.balance = 0.3F; })),
         R"({"event_sounds":true,"chat_join":true,"chat_leave":true,"output_device":null,)"
         R"("input_device":null,"balance":0.30000001192092896,"mono_output":false})"},
        {"enumeration names",
         mirn::json::write(std::vector{ColorFilter::GrayscaleInverted, ColorFilter::None}),
         R"(["grayscale_inverted","none"])"},
        {"voices",
         mirn::json::write(std::vector{ScreenReaderVoice::EnglishGb, ScreenReaderVoice::Spanish}),
         R"(["english_gb","spanish"])"},
        {"switch keys", mirn::json::write(std::vector{SwitchKeyPair::Digits12}), R"(["digits12"])"},
        {"rule with every member", mirn::json::write(AppNotificationRule{}),
         R"({"banners":null,"sounds":null,"badges":null,"previews":null,"lock_screen":null,)"
         R"("cross_device":null,"priority":false,"priority_contacts":false,"muted_until":null})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
}

}  // namespace
}  // namespace settings
