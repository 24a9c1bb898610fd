/*
 * Builds the Region & Formats page as three cards: one dropdown per format bound to its edit key,
 * a preview sampled from the current locale, and a fixed note on shared use.
 */
#include "panes/region_formats/region_view.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "panes/region_formats/region_formats.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"

namespace settings::panes::region_formats {
namespace {

using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::Dropdown;

// Each row's list offers the field's labels and keeps the pick in the document under the edit key;
// the placeholder shows the current label.
WidgetBox format_row(const RegionFieldInfo& info, const Locale& locale,
                     const ControlDocument& controls, bool narrow) {
    const auto labels = region_labels(info.field);
    auto dropdown =
        std::make_unique<Dropdown>(std::vector<std::string>(labels.begin(), labels.end()),
                                   controls.key(std::string(info.edit_key)));
    dropdown->with_id(std::string(info.widget_id))
        .with_placeholder(std::string(region_label(locale, info.field)));
    // Narrow pages stack the label above its list; wider pages place them side by side.
    if (narrow) return labeled_block(info.row_label, std::move(dropdown));
    return labeled_control_row(info.row_label, std::move(dropdown));
}

}  // namespace

WidgetBox region_view(const Locale& locale, mirn::collab::Document& document, bool narrow) {
    // One control view over the document serves every row, so all six lists bind into the same
    // document.
    const ControlDocument controls(document);
    WidgetList formats;
    for (const RegionFieldInfo& info : kRegionFields) {
        formats.push_back(format_row(info, locale, controls, narrow));
    }

    WidgetList preview;
    // The amount combines currency and number style; each of the other preview rows reads a single
    // field.
    preview.push_back(value_row("Amount", amount_preview(locale)));
    preview.push_back(value_row("Date", date_sample(locale.date_format)));
    preview.push_back(value_row("Time", time_sample(locale.time_format)));
    preview.push_back(value_row("Temperature", temperature_sample(locale.measurement)));
    preview.push_back(
        value_row("Calendar week starts", region_label(locale, RegionField::FirstDay)));

    WidgetList shared;
    shared.push_back(hint_text(
        "Sheets uses these formats for cells; Weather uses the measurement setting for its "
        "units. Changes here apply everywhere those apps read the shared locale."));

    WidgetList cards;
    cards.push_back(card("Formats", card_column(std::move(formats))));
    cards.push_back(card("Preview", card_column(std::move(preview))));
    cards.push_back(card("Shared with your apps", card_column(std::move(shared))));
    return page_column(std::move(cards));
}

}  // namespace settings::panes::region_formats
