#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "json/value.hpp"
#include "settings_store/notification_policy.hpp"

// The personal sections of the preferences document and the locale record. Field order is the
// order of the JSON members; the initialisers are the section defaults.
namespace settings {

enum class ColorFilter : std::uint8_t { None, Grayscale, Inverted, GrayscaleInverted };
enum class SwitchKeyPair : std::uint8_t { F6F7, F9F10, Digits12 };
enum class ScreenReaderVoice : std::uint8_t {
    System,
    EnglishUs,
    EnglishGb,
    German,
    French,
    Spanish,
};

enum class Currency : std::uint8_t { USD, EUR, GBP, JPY, CHF, CAD, AUD, CNY, INR };
enum class DateFormat : std::uint8_t { ISO, US, EU, Long };
enum class TimeFormat : std::uint8_t { H24, H12 };
enum class Measurement : std::uint8_t { Metric, Imperial };
enum class NumberStyle : std::uint8_t { DecimalPoint, DecimalComma };
enum class FirstDayOfWeek : std::uint8_t { Monday, Sunday, Saturday };

struct AppearancePrefs {
    std::string theme = "Dark";
    bool high_contrast = false;
    bool reduce_motion = false;
    double text_scale = 1.0;
    double ui_scale = 1.0;

    friend bool operator==(const AppearancePrefs&, const AppearancePrefs&) = default;
};

struct NotificationPrefs {
    bool do_not_disturb = false;
    bool show_banners = true;
    bool show_previews = true;
    bool play_sounds = true;
    bool show_on_lock_screen = false;
    bool show_badges = true;
    mirn::settings_store::notification_policy::FocusSchedule focus;
    // Ordered by application id, byte by byte.
    std::map<std::string, mirn::settings_store::notification_policy::AppNotificationRule,
             std::less<>>
        per_app;
    // Rules the reader could not take, by application id, and a "focus" it could not take: kept
    // as they stand and written back, so that one bad entry never costs the others. Neither is
    // listed nor applied; `focus` holds the default schedule while `unreadable_focus` is set.
    std::map<std::string, mirn::json::Value, std::less<>> unreadable_rules;
    std::optional<mirn::json::Value> unreadable_focus;

    friend bool operator==(const NotificationPrefs&, const NotificationPrefs&) = default;
};

struct AccessibilityPrefs {
    bool large_cursor = false;
    std::uint32_t cursor_size = 24;
    bool screen_reader = false;
    bool on_screen_keyboard = false;
    bool sticky_keys = false;
    bool slow_keys = false;
    bool visual_alerts = false;
    ColorFilter color_filter = ColorFilter::None;
    std::uint8_t magnifier_zoom = 1;
    bool cursor_crosshair = false;
    bool thick_text_caret = false;
    bool switch_control = false;
    SwitchKeyPair switch_key_pair = SwitchKeyPair::F6F7;
    std::uint16_t switch_scan_ms = 0;
    std::uint16_t screen_reader_rate = 100;
    ScreenReaderVoice screen_reader_voice = ScreenReaderVoice::System;

    friend bool operator==(const AccessibilityPrefs&, const AccessibilityPrefs&) = default;
};

// The "locale" member of the preferences document, read and written on its own.
struct Locale {
    Currency currency = Currency::USD;
    DateFormat date_format = DateFormat::ISO;
    TimeFormat time_format = TimeFormat::H24;
    Measurement measurement = Measurement::Metric;
    NumberStyle number_style = NumberStyle::DecimalPoint;
    FirstDayOfWeek first_day_of_week = FirstDayOfWeek::Monday;

    friend bool operator==(const Locale&, const Locale&) = default;
};

}  // namespace settings
