/*
 * Maps each of the six locale fields to a fixed label table indexed by the enum's numeric value,
 * and back again. region_labels picks the table, field_index and set_field_index read and write
 * the locale by that index, and apply_region_text finds a text's position in the table to set the
 * field. The preview tables run parallel to the same enums, so their order must match the
 * declaration order of the value enums.
 */
#include "panes/region_formats/region_formats.hpp"

#include <algorithm>
#include <cctype>

namespace settings::panes::region_formats {
namespace {

constexpr std::array<std::string_view, 9> kCurrencies = {"USD", "EUR", "GBP", "JPY", "CHF",
                                                         "CAD", "AUD", "CNY", "INR"};
constexpr std::array<std::string_view, 4> kDateFormats = {
    "ISO (2023-03-15)", "US (03/15/2023)", "European (15/03/2023)", "Long (15 Mar 2023)"};
constexpr std::array<std::string_view, 2> kTimeFormats = {"24-hour (14:05)", "12-hour (2:05 PM)"};
constexpr std::array<std::string_view, 2> kMeasurements = {"Metric (°C, km, kg)",
                                                           "Imperial (°F, mi, lb)"};
constexpr std::array<std::string_view, 2> kNumberStyles = {"1,234,567.89", "1.234.567,89"};
// The same amount in a currency without a minor unit (the yen), rounded to whole units.
constexpr std::array<std::string_view, 2> kWholeAmounts = {"1,234,568", "1.234.568"};
constexpr std::array<std::string_view, 3> kFirstDays = {"Monday", "Sunday", "Saturday"};

// Parallel to kCurrencies entry by entry, so both must grow together; several codes share "$" or
// "¥".
constexpr std::array<std::string_view, 9> kCurrencySymbols = {"$", "€", "£", "¥", "CHF",
                                                              "$", "$", "¥", "₹"};
constexpr std::array<std::string_view, 4> kDateSamples = {"2023-03-15", "03/15/2023", "15/03/2023",
                                                          "15 Mar 2023"};
constexpr std::array<std::string_view, 2> kTimeSamples = {"14:05", "2:05 PM"};
constexpr std::array<std::string_view, 2> kTemperatureSamples = {"21 °C", "70 °F"};

template <class E>
std::size_t index(E value) {
    return static_cast<std::size_t>(value);
}

std::size_t field_index(const Locale& locale, RegionField field) {
    switch (field) {
        case RegionField::Currency:
            return index(locale.currency);
        case RegionField::DateFormat:
            return index(locale.date_format);
        case RegionField::TimeFormat:
            return index(locale.time_format);
        case RegionField::Measurement:
            return index(locale.measurement);
        case RegionField::NumberStyle:
            return index(locale.number_style);
        case RegionField::FirstDay:
            return index(locale.first_day_of_week);
    }
    // Reached only for a RegionField value outside its six named ones; 0 selects each table's
    // first label.
    return 0;
}

// Casts without a range check; apply_region_text passes only an index it found in the field's
// table, which keeps the value within the enum.
void set_field_index(Locale& locale, RegionField field, std::size_t at) {
    switch (field) {
        case RegionField::Currency:
            locale.currency = static_cast<Currency>(at);
            break;
        case RegionField::DateFormat:
            locale.date_format = static_cast<DateFormat>(at);
            break;
        case RegionField::TimeFormat:
            locale.time_format = static_cast<TimeFormat>(at);
            break;
        case RegionField::Measurement:
            locale.measurement = static_cast<Measurement>(at);
            break;
        case RegionField::NumberStyle:
            locale.number_style = static_cast<NumberStyle>(at);
            break;
        case RegionField::FirstDay:
            locale.first_day_of_week = static_cast<FirstDayOfWeek>(at);
            break;
    }
}

// Takes unsigned char so bytes above 127 never reach toupper as negative values.
std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    std::ranges::transform(upper, upper.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

}  // namespace

std::span<const std::string_view> region_labels(RegionField field) {
    switch (field) {
        case RegionField::Currency:
            return kCurrencies;
        case RegionField::DateFormat:
            return kDateFormats;
        case RegionField::TimeFormat:
            return kTimeFormats;
        case RegionField::Measurement:
            return kMeasurements;
        case RegionField::NumberStyle:
            return kNumberStyles;
        case RegionField::FirstDay:
            return kFirstDays;
    }
    // A field outside the six gives an empty span, which region_label and apply_region_text treat
    // as having no labels.
    return {};
}

std::string_view region_label(const Locale& locale, RegionField field) {
    const auto labels = region_labels(field);
    const std::size_t at = field_index(locale, field);
    // An index past the table, from an enum value with no label, yields an empty label instead of
    // reading beyond the array.
    return at < labels.size() ? labels[at] : std::string_view{};
}

bool apply_region_text(Locale& locale, RegionField field, std::string_view text) {
    // Only the currency is upper-cased, so "eur" finds "EUR" at index 1; the other fields need the
    // exact label, such as "24-hour (14:05)".
    const std::string wanted =
        field == RegionField::Currency ? ascii_upper(text) : std::string(text);
    const auto labels = region_labels(field);
    const auto found = std::ranges::find(labels, wanted);
    if (found == labels.end()) return false;
    set_field_index(locale, field, static_cast<std::size_t>(found - labels.begin()));
    return true;
}

// at() throws std::out_of_range for an enum value past the table instead of reading beyond it.
std::string_view currency_symbol(Currency currency) { return kCurrencySymbols.at(index(currency)); }
std::string_view date_sample(DateFormat format) { return kDateSamples.at(index(format)); }
std::string_view time_sample(TimeFormat format) { return kTimeSamples.at(index(format)); }
std::string_view temperature_sample(Measurement measurement) {
    return kTemperatureSamples.at(index(measurement));
}

std::string amount_preview(const Locale& locale) {
    // The yen shows the rounded whole amount: JPY with number style 1 gives "¥1.234.568", while
    // EUR with style 1 gives "€1.234.567,89".
    const std::string_view amount = locale.currency == Currency::JPY
                                        ? kWholeAmounts.at(index(locale.number_style))
                                        : region_label(locale, RegionField::NumberStyle);
    return std::string(currency_symbol(locale.currency)) + std::string(amount);
}

}  // namespace settings::panes::region_formats
