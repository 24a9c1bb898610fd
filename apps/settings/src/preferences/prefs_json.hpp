/*
 * Gives each preference enum its stored names and each preference record its JSON members, through
 * json_enum and json_record overloads told apart by a std::type_identity tag, so one name per kind
 * serves every type. A member listed without or_value is required; one with or_value takes that
 * value when absent. Builders that declare a default-constructed record take their fallbacks from
 * the struct's own initializers, while the others spell them out as literals. The eight preference
 * sections and the locale each have one record here.
 */
#pragma once

// The JSON form of the preference records. Members are written in declaration order; readers
// take the object or the positional array form and refuse a record with a missing required
// member, a member of the wrong kind or range, or an unknown variant name.

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"
#include "preferences/device_prefs.hpp"
#include "preferences/personal_prefs.hpp"
#include "settings_store/notification_policy_json.hpp"

namespace settings {

// These strings are the text a document stores, so renaming one makes saved documents unreadable
// for that member. A stored name outside the list, such as "hibernate" in a PowerAction member,
// refuses the whole record holding it, even when that member is optional, and per
// parse_preferences the section then takes its defaults.
inline auto json_enum(std::type_identity<PowerAction>) {
    return mirn::json::enumeration<PowerAction>("PowerAction", {{PowerAction::Suspend, "suspend"},
                                                                {PowerAction::Lock, "lock"},
                                                                {PowerAction::Ignore, "ignore"}});
}

// GrayscaleInverted is a value of its own with its own stored name, not the two filters combined.
inline auto json_enum(std::type_identity<ColorFilter>) {
    return mirn::json::enumeration<ColorFilter>(
        "ColorFilter", {{ColorFilter::None, "none"},
                        {ColorFilter::Grayscale, "grayscale"},
                        {ColorFilter::Inverted, "inverted"},
                        {ColorFilter::GrayscaleInverted, "grayscale_inverted"}});
}

// Stored names are lowercase with underscores, unlike the enumerators, and a name may begin with a
// digit even where an enumerator cannot.
inline auto json_enum(std::type_identity<SwitchKeyPair>) {
    return mirn::json::enumeration<SwitchKeyPair>("SwitchKeyPair",
                                                  {{SwitchKeyPair::F6F7, "f6_f7"},
                                                   {SwitchKeyPair::F9F10, "f9_f10"},
                                                   {SwitchKeyPair::Digits12, "digits12"}});
}

inline auto json_enum(std::type_identity<ScreenReaderVoice>) {
    using V = ScreenReaderVoice;
    return mirn::json::enumeration<V>("ScreenReaderVoice", {{V::System, "system"},
                                                            {V::EnglishUs, "english_us"},
                                                            {V::EnglishGb, "english_gb"},
                                                            {V::German, "german"},
                                                            {V::French, "french"},
                                                            {V::Spanish, "spanish"}});
}

// The locale enums store their enumerator spellings as written, capitalised, unlike the device
// enums above; the currency names are ISO 4217 codes.
inline auto json_enum(std::type_identity<Currency>) {
    using C = Currency;
    return mirn::json::enumeration<C>("Currency", {{C::USD, "USD"},
                                                   {C::EUR, "EUR"},
                                                   {C::GBP, "GBP"},
                                                   {C::JPY, "JPY"},
                                                   {C::CHF, "CHF"},
                                                   {C::CAD, "CAD"},
                                                   {C::AUD, "AUD"},
                                                   {C::CNY, "CNY"},
                                                   {C::INR, "INR"}});
}

inline auto json_enum(std::type_identity<DateFormat>) {
    using D = DateFormat;
    return mirn::json::enumeration<D>(
        "DateFormat", {{D::ISO, "ISO"}, {D::US, "US"}, {D::EU, "EU"}, {D::Long, "Long"}});
}

inline auto json_enum(std::type_identity<TimeFormat>) {
    return mirn::json::enumeration<TimeFormat>(
        "TimeFormat", {{TimeFormat::H24, "H24"}, {TimeFormat::H12, "H12"}});
}

inline auto json_enum(std::type_identity<Measurement>) {
    return mirn::json::enumeration<Measurement>(
        "Measurement", {{Measurement::Metric, "Metric"}, {Measurement::Imperial, "Imperial"}});
}

inline auto json_enum(std::type_identity<NumberStyle>) {
    return mirn::json::enumeration<NumberStyle>(
        "NumberStyle",
        {{NumberStyle::DecimalPoint, "DecimalPoint"}, {NumberStyle::DecimalComma, "DecimalComma"}});
}

inline auto json_enum(std::type_identity<FirstDayOfWeek>) {
    using F = FirstDayOfWeek;
    return mirn::json::enumeration<F>(
        "FirstDayOfWeek",
        {{F::Monday, "Monday"}, {F::Sunday, "Sunday"}, {F::Saturday, "Saturday"}});
}

// The three sound members are required, so a stored audio object without chat_leave is refused and
// audio takes its defaults. The other four fall back to the literals here, so a record with no
// balance reads it as 0.5 whatever AudioPrefs' initializer says.
inline auto json_record(std::type_identity<AudioPrefs>) {
    using namespace mirn::json;
    using A = AudioPrefs;
    return record<A>("AudioPrefs", field("event_sounds", &A::event_sounds),
                     field("chat_join", &A::chat_join), field("chat_leave", &A::chat_leave),
                     field("output_device", &A::output_device).or_value(std::nullopt),
                     field("input_device", &A::input_device).or_value(std::nullopt),
                     field("balance", &A::balance).or_value(0.5F),
                     field("mono_output", &A::mono_output).or_value(false));
}

// auto_brightness and night_light are required; an absent night_light_temperature reads as 3700
// and an absent scale as 1.0, both from the literals here rather than from DisplayPrefs.
inline auto json_record(std::type_identity<DisplayPrefs>) {
    using namespace mirn::json;
    using D = DisplayPrefs;
    return record<D>("DisplayPrefs", field("auto_brightness", &D::auto_brightness),
                     field("night_light", &D::night_light),
                     field("night_light_temperature", &D::night_light_temperature).or_value(3700U),
                     field("scale", &D::scale).or_value(1.0));
}

// Every member of the input record is optional: an absent one takes InputPrefs' default.
inline auto json_record(std::type_identity<InputPrefs>) {
    using namespace mirn::json;
    using I = InputPrefs;
    // Built anew on each call, so the fallbacks below follow InputPrefs' initializers; changing a
    // default in the struct changes what an absent member reads as.
    const I d{};
    // Nothing here reconciles the general members with the touchpad_ and mouse_ ones, or
    // keyboard_layout with keyboard_layouts; each is read on its own, and only the normalisation
    // parse_preferences runs afterwards touches the keyboard sources.
    return record<I>(
        "InputPrefs", field("natural_scroll", &I::natural_scroll).or_value(d.natural_scroll),
        field("touchpad_natural_scroll", &I::touchpad_natural_scroll)
            .or_value(d.touchpad_natural_scroll),
        field("mouse_natural_scroll", &I::mouse_natural_scroll).or_value(d.mouse_natural_scroll),
        field("tap_to_click", &I::tap_to_click).or_value(d.tap_to_click),
        field("pointer_speed", &I::pointer_speed).or_value(d.pointer_speed),
        field("touchpad_pointer_speed", &I::touchpad_pointer_speed)
            .or_value(d.touchpad_pointer_speed),
        field("mouse_pointer_speed", &I::mouse_pointer_speed).or_value(d.mouse_pointer_speed),
        field("key_repeat", &I::key_repeat).or_value(d.key_repeat),
        field("key_repeat_delay_ms", &I::key_repeat_delay_ms).or_value(d.key_repeat_delay_ms),
        field("key_repeat_rate_hz", &I::key_repeat_rate_hz).or_value(d.key_repeat_rate_hz),
        field("keyboard_layout", &I::keyboard_layout).or_value(d.keyboard_layout),
        field("tap_drag", &I::tap_drag).or_value(d.tap_drag),
        field("disable_while_typing", &I::disable_while_typing).or_value(d.disable_while_typing),
        field("middle_emulation", &I::middle_emulation).or_value(d.middle_emulation),
        field("left_handed", &I::left_handed).or_value(d.left_handed),
        field("accel_profile", &I::accel_profile).or_value(d.accel_profile),
        field("touchpad_gestures", &I::touchpad_gestures).or_value(d.touchpad_gestures),
        field("compose_key", &I::compose_key).or_value(d.compose_key),
        field("keyboard_layouts", &I::keyboard_layouts).or_value(d.keyboard_layouts),
        field("pen_output", &I::pen_output).or_value(d.pen_output));
}

inline auto json_record(std::type_identity<PowerPrefs>) {
    using namespace mirn::json;
    using P = PowerPrefs;
    const P d{};
    // auto_suspend and blank_minutes are the only required members. A stored power object lacking
    // either is refused whole, while every other member falls back to PowerPrefs' initializer.
    return record<P>(
        "PowerPrefs", field("auto_suspend", &P::auto_suspend),
        field("suspend_minutes", &P::suspend_minutes).or_value(d.suspend_minutes),
        field("saver_suspend_minutes", &P::saver_suspend_minutes).or_value(d.saver_suspend_minutes),
        field("balanced_suspend_minutes", &P::balanced_suspend_minutes)
            .or_value(d.balanced_suspend_minutes),
        field("performance_suspend_minutes", &P::performance_suspend_minutes)
            .or_value(d.performance_suspend_minutes),
        field("blank_minutes", &P::blank_minutes),
        field("lock_minutes", &P::lock_minutes).or_value(d.lock_minutes),
        field("lid_close_action", &P::lid_close_action).or_value(d.lid_close_action),
        field("power_key_action", &P::power_key_action).or_value(d.power_key_action),
        field("low_battery_percent", &P::low_battery_percent).or_value(d.low_battery_percent),
        field("critical_battery_percent", &P::critical_battery_percent)
            .or_value(d.critical_battery_percent),
        field("critical_action", &P::critical_action).or_value(d.critical_action));
}

inline auto json_record(std::type_identity<UpdatePrefs>) {
    using namespace mirn::json;
    using U = UpdatePrefs;
    // The stored key is "auto" while the member is auto_, since auto is a C++ keyword. All three
    // members are required, so an updates object missing last_checked is refused and the section
    // takes its defaults.
    return record<U>("UpdatePrefs", field("auto", &U::auto_), field("channel", &U::channel),
                     field("last_checked", &U::last_checked));
}

inline auto json_record(std::type_identity<AppearancePrefs>) {
    using namespace mirn::json;
    using A = AppearancePrefs;
    // theme, high_contrast, reduce_motion and text_scale are required; only ui_scale is optional,
    // reading as 1.0 when absent.
    return record<A>("AppearancePrefs", field("theme", &A::theme),
                     field("high_contrast", &A::high_contrast),
                     field("reduce_motion", &A::reduce_motion), field("text_scale", &A::text_scale),
                     field("ui_scale", &A::ui_scale).or_value(1.0));
}

inline auto json_record(std::type_identity<NotificationPrefs>) {
    using namespace mirn::json;
    using N = NotificationPrefs;
    const N d{};
    // Every member is optional, so an empty object reads as NotificationPrefs' defaults; a member
    // that is present but of the wrong kind still refuses the record.
    return record<N>(
        "NotificationPrefs", field("do_not_disturb", &N::do_not_disturb).or_value(d.do_not_disturb),
        field("show_banners", &N::show_banners).or_value(d.show_banners),
        field("show_previews", &N::show_previews).or_value(d.show_previews),
        field("play_sounds", &N::play_sounds).or_value(d.play_sounds),
        field("show_on_lock_screen", &N::show_on_lock_screen).or_value(d.show_on_lock_screen),
        field("show_badges", &N::show_badges).or_value(d.show_badges),
        field("focus", &N::focus).or_value(d.focus),
        field("per_app", &N::per_app).or_value(d.per_app));
}

inline auto json_record(std::type_identity<AccessibilityPrefs>) {
    using namespace mirn::json;
    using A = AccessibilityPrefs;
    const A d{};
    // All sixteen members are optional, yet an unknown color_filter or screen_reader_voice name,
    // or a switch_key_pair outside its three names, refuses the whole record rather than just that
    // member.
    return record<A>(
        "AccessibilityPrefs", field("large_cursor", &A::large_cursor).or_value(d.large_cursor),
        field("cursor_size", &A::cursor_size).or_value(d.cursor_size),
        field("screen_reader", &A::screen_reader).or_value(d.screen_reader),
        field("on_screen_keyboard", &A::on_screen_keyboard).or_value(d.on_screen_keyboard),
        field("sticky_keys", &A::sticky_keys).or_value(d.sticky_keys),
        field("slow_keys", &A::slow_keys).or_value(d.slow_keys),
        field("visual_alerts", &A::visual_alerts).or_value(d.visual_alerts),
        field("color_filter", &A::color_filter).or_value(d.color_filter),
        field("magnifier_zoom", &A::magnifier_zoom).or_value(d.magnifier_zoom),
        field("cursor_crosshair", &A::cursor_crosshair).or_value(d.cursor_crosshair),
        field("thick_text_caret", &A::thick_text_caret).or_value(d.thick_text_caret),
        field("switch_control", &A::switch_control).or_value(d.switch_control),
        field("switch_key_pair", &A::switch_key_pair).or_value(d.switch_key_pair),
        field("switch_scan_ms", &A::switch_scan_ms).or_value(d.switch_scan_ms),
        field("screen_reader_rate", &A::screen_reader_rate).or_value(d.screen_reader_rate),
        field("screen_reader_voice", &A::screen_reader_voice).or_value(d.screen_reader_voice));
}

inline auto json_record(std::type_identity<Locale>) {
    using namespace mirn::json;
    using L = Locale;
    const L d{};
    // All six members fall back to Locale's initializers; a refused record gives the default
    // locale through parse_locale_json.
    return record<L>(
        "Locale", field("currency", &L::currency).or_value(d.currency),
        field("date_format", &L::date_format).or_value(d.date_format),
        field("time_format", &L::time_format).or_value(d.time_format),
        field("measurement", &L::measurement).or_value(d.measurement),
        field("number_style", &L::number_style).or_value(d.number_style),
        field("first_day_of_week", &L::first_day_of_week).or_value(d.first_day_of_week));
}

}  // namespace settings
