#pragma once

// The six formats of the shared locale: their keys, the labels the page and automation show for
// each value, and the preview samples.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "preferences/personal_prefs.hpp"

namespace settings::panes::region_formats {

enum class RegionField : std::uint8_t {
    Currency,
    DateFormat,
    TimeFormat,
    Measurement,
    NumberStyle,
    FirstDay
};

struct RegionFieldInfo {
    RegionField field;
    std::string_view setting_key;
    std::string_view edit_key;
    std::string_view widget_id;
    std::string_view row_label;
    std::string_view action_id;
    std::string_view action_label;
    // The current value automation reports while the document holds none.
    std::string_view fallback;
};

// In the order the page lists them and the first sync dispatches them.
inline constexpr std::array<RegionFieldInfo, 6> kRegionFields = {{
    {RegionField::Currency, "region.currency", "region.currency.edit", "region.currency",
     "Currency", "currency", "Set currency", "USD"},
    {RegionField::DateFormat, "region.date_format", "region.date_format.edit", "region.date",
     "Date format", "date", "Set date format", "ISO"},
    {RegionField::TimeFormat, "region.time_format", "region.time_format.edit", "region.time",
     "Time format", "time", "Set time format", "24-hour (14:05)"},
    {RegionField::Measurement, "region.measurement", "region.measurement.edit",
     "region.measurement", "Measurement", "measurement", "Set measurement units",
     "Metric (°C, km, kg)"},
    {RegionField::NumberStyle, "region.number_style", "region.number_style.edit",
     "region.number_style", "Number format", "number", "Set number format", "1,234,567.89"},
    {RegionField::FirstDay, "region.first_day", "region.first_day.edit", "region.first_day",
     "First day of week", "first-day", "Set first day of week", "Monday"},
}};

// The labels of a field's values, in declaration order.
std::span<const std::string_view> region_labels(RegionField field);
// The label of the locale's value of `field`.
std::string_view region_label(const Locale& locale, RegionField field);
// Sets `field` from a text: the currency by its code in any case, the others by exact label.
// False, with the locale unchanged, when the text names no value.
bool apply_region_text(Locale& locale, RegionField field, std::string_view text);

// Preview samples.
std::string_view currency_symbol(Currency currency);
std::string_view date_sample(DateFormat format);
std::string_view time_sample(TimeFormat format);
std::string_view temperature_sample(Measurement measurement);
// The symbol followed at once by the number-style label: "€1.234.567,89".
std::string amount_preview(const Locale& locale);

}  // namespace settings::panes::region_formats
