/*
 * Tests how region texts become Locale values, how previews render, which actions the region
 * catalogue offers, and what a sync between the document and a Locale reads and writes. The table
 * tests start each case from a default Locale, so a text that does not match leaves the default
 * value in place. The catalogue fixture builds its resource from whatever document_ holds at that
 * moment. The sync fixture hands take_region_changes a callback that records each key and writes
 * its value back into the same document, so later reads and syncs see what the sync left there.
 */
#include "panes/region_formats/region_formats.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collab/document.hpp"
#include "panes/region_formats/region_catalogue.hpp"
#include "panes/region_formats/region_sync.hpp"
#include "payloads/setting_action.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/setting_entries.hpp"
#include "resources/setting_specs.hpp"
#include "support/private_home.hpp"

namespace settings::panes::region_formats {
namespace {

namespace ma = mirn::actions;
using mirn::collab::Document;
using mirn::collab::ObjId;

// matched is what apply_region_text returns; label_after is what region_label then shows. A
// refused text keeps the default, so "XYZ" leaves "USD", and the variant name "EU" is not a label,
// so the date stays "ISO (2023-03-15)".
TEST(RegionFormats, TextsBecomeValuesByLabelOrCurrencyCode) {
    struct Case {
        const char* name;
        RegionField field;
        const char* text;
        bool matched;
        const char* label_after;
    };
    const Case cases[] = {
        {"currency code", RegionField::Currency, "CHF", true, "CHF"},
        {"lower-case currency", RegionField::Currency, "eur", true, "EUR"},
        {"unknown currency", RegionField::Currency, "XYZ", false, "USD"},
        {"date label", RegionField::DateFormat, "European (15/03/2023)", true,
         "European (15/03/2023)"},
        {"date by its variant name", RegionField::DateFormat, "EU", false, "ISO (2023-03-15)"},
        {"labels match exactly", RegionField::TimeFormat, "12-hour (2:05 pm)", false,
         "24-hour (14:05)"},
        {"measurement", RegionField::Measurement, "Imperial (°F, mi, lb)", true,
         "Imperial (°F, mi, lb)"},
        {"number style", RegionField::NumberStyle, "1.234.567,89", true, "1.234.567,89"},
        {"first day", RegionField::FirstDay, "Saturday", true, "Saturday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Locale for each case keeps one case's match from leaking into the next.
        Locale locale;
        EXPECT_EQ(apply_region_text(locale, c.field, c.text), c.matched);
        EXPECT_EQ(region_label(locale, c.field), c.label_after);
    }
}

// Every amount is the same sample figure; only the symbol, the separators and the minor unit
// change with the choices.
TEST(RegionFormats, PreviewsFollowTheChoices) {
    struct Case {
        Currency currency;
        NumberStyle style;
        const char* amount;
    };
    const Case cases[] = {
        {Currency::EUR, NumberStyle::DecimalComma, "€1.234.567,89"},
        {Currency::CHF, NumberStyle::DecimalPoint, "CHF1,234,567.89"},
        {Currency::INR, NumberStyle::DecimalPoint, "₹1,234,567.89"},
        {Currency::CNY, NumberStyle::DecimalComma, "¥1.234.567,89"},
        // The yen has no minor unit.
        {Currency::JPY, NumberStyle::DecimalPoint, "¥1,234,568"},
        {Currency::JPY, NumberStyle::DecimalComma, "¥1.234.568"},
    };
    for (const Case& c : cases) {
        // Only currency and number style are set; the rest of the Locale keeps its defaults.
        Locale locale;
        locale.currency = c.currency;
        locale.number_style = c.style;
        EXPECT_EQ(amount_preview(locale), c.amount);
    }
    EXPECT_EQ(date_sample(DateFormat::EU), "15/03/2023");
    EXPECT_EQ(date_sample(DateFormat::Long), "15 Mar 2023");
    EXPECT_EQ(time_sample(TimeFormat::H12), "2:05 PM");
    EXPECT_EQ(temperature_sample(Measurement::Imperial), "70 °F");
}

// resource() rebuilds the catalogue on each call from default Preferences and the current
// document, so values put beforehand appear in the payloads.
class RegionCatalogueTest : public ::testing::Test {
  protected:
    ma::Resource resource() {
        const Preferences prefs;
        ma::Resource made("settings.section:region_formats", "settings.section",
                          "Region & Formats");
        region_catalogue(made, {document_, prefs, {}});
        return made;
    }
    testing::PrivateHome home_;
    Document document_;
};

// Only currency is put in the document (GBP); every other row's payload carries its default.
TEST_F(RegionCatalogueTest, SixSettingChoicesWithTheirCurrentValues) {
    (void)document_.put(ObjId::root(), "region.currency",
                        mirn::collab::ScalarValue(std::string("GBP")));
    const ma::Resource made = resource();
    struct Case {
        const char* id;
        const char* label;
        std::size_t choices;
        const char* payload_without_choice;
    };
    const Case cases[] = {
        {"currency", "Set currency", 9, R"j({"key":"region.currency","value":{"Text":"GBP"}})j"},
        {"date", "Set date format", 4, R"j({"key":"region.date_format","value":{"Text":"ISO"}})j"},
        {"time", "Set time format", 2,
         R"j({"key":"region.time_format","value":{"Text":"24-hour (14:05)"}})j"},
        {"measurement", "Set measurement units", 2,
         R"j({"key":"region.measurement","value":{"Text":"Metric (°C, km, kg)"}})j"},
        {"number", "Set number format", 2,
         R"j({"key":"region.number_style","value":{"Text":"1,234,567.89"}})j"},
        {"first-day", "Set first day of week", 3,
         R"j({"key":"region.first_day","value":{"Text":"Monday"}})j"},
    };
    // Cases are compared by index, so their order must match the order in which the catalogue adds
    // its actions.
    ASSERT_EQ(made.actions().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        const ma::ActionSpec& spec = made.actions()[i];
        EXPECT_EQ(spec.id(), c.id);
        EXPECT_EQ(spec.label(), c.label);
        EXPECT_EQ(spec.description(), c.label);
        ASSERT_EQ(spec.params().size(), 1U);
        EXPECT_EQ(spec.params()[0].choices.size(), c.choices);
        EXPECT_EQ(spec.contract(), actions::setting_contract());
        // The handler is called with no arguments, as if no choice was picked, so the payload
        // carries the current value; the match is on a substring, so further fields may follow.
        const auto encoded = (*spec.handler())(ma::ActionArgs{});
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded->operation, "settings.action");
        EXPECT_NE(encoded->payload.find(c.payload_without_choice), std::string::npos)
            << encoded->payload;
    }
}

// What a sync takes from the document, and what it leaves there.
class RegionSyncTest : public ::testing::Test {
  protected:
    void put(std::string_view key, std::string text) {
        (void)document_.put(ObjId::root(), key, mirn::collab::ScalarValue(std::move(text)));
    }
    std::optional<std::string> text(std::string_view key) {
        return doc_text(document_, ObjId::root(), key);
    }
    // The result is take_region_changes' own answer; the callback keeps the document in step with
    // what the sync wrote.
    bool sync() {
        return take_region_changes(document_, locale_,
                                   [this](std::string_view key, std::string_view value) {
                                       recorded_.emplace_back(key);
                                       put(key, std::string(value));
                                   });
    }

    Document document_;
    Locale locale_;
    std::vector<std::string> recorded_;
};

// Six keys are written, yet false comes back: filling the document does not change the Locale.
// Each label goes under both the key and its ".edit" key, and a second sync finds nothing to
// write.
TEST_F(RegionSyncTest, TheFirstSyncLeavesEveryLabelUnderBothKeys) {
    EXPECT_FALSE(sync());
    EXPECT_EQ(recorded_.size(), 6U);
    EXPECT_EQ(text("region.currency"), "USD");
    EXPECT_EQ(text("region.currency.edit"), "USD");
    EXPECT_EQ(text("region.first_day.edit"), "Monday");
    recorded_.clear();
    EXPECT_FALSE(sync());
    EXPECT_TRUE(recorded_.empty());
}

// A pick lands under the ".edit" key; the sync takes it into the Locale and copies its label to
// the main key.
TEST_F(RegionSyncTest, APickInTheListIsTakenAndRecorded) {
    sync();
    put("region.date_format.edit", "European (15/03/2023)");
    EXPECT_TRUE(sync());
    EXPECT_EQ(locale_.date_format, DateFormat::EU);
    EXPECT_EQ(text("region.date_format"), "European (15/03/2023)");
}

// The earlier pick leaves "EUR" under ".edit"; an outside write to the main key, marked unapplied,
// must still win. The sync copies it to ".edit" and clears the mark.
TEST_F(RegionSyncTest, ASettingFromOutsideAfterAnEarlierPickIsNotHidden) {
    sync();
    put("region.currency.edit", "EUR");
    EXPECT_TRUE(sync());
    EXPECT_EQ(locale_.currency, Currency::EUR);
    put("region.currency", "GBP");
    ASSERT_TRUE(mark_setting_unapplied(document_, "region.currency"));
    EXPECT_TRUE(sync());
    EXPECT_EQ(locale_.currency, Currency::GBP);
    EXPECT_EQ(text("region.currency.edit"), "GBP");
    EXPECT_FALSE(is_setting_unapplied(document_, "region.currency"));
}

// Lower-case "eur" under the main key is taken and rewritten as "EUR"; "Nautical" matches nothing,
// so ".edit" is overwritten with the label of the measurement that holds.
TEST_F(RegionSyncTest, UnknownTextsAreDroppedAndTheKeysShowTheValueThatHolds) {
    sync();
    put("region.currency", "eur");
    put("region.measurement.edit", "Nautical");
    EXPECT_TRUE(sync());
    EXPECT_EQ(locale_.currency, Currency::EUR);
    EXPECT_EQ(text("region.currency"), "EUR");
    EXPECT_EQ(locale_.measurement, Measurement::Metric);
    EXPECT_EQ(text("region.measurement.edit"), "Metric (°C, km, kg)");
    // Once dropped, the unknown text does not count as a change again.
    EXPECT_FALSE(sync());
}

}  // namespace
}  // namespace settings::panes::region_formats
