/*
 * Builds the Appearance page as four cards: the theme and two scale dropdowns, the high-contrast
 * and reduce-motion toggles, a read-only summary of the theme in force, and a hint about sharing.
 * Each control is bound to a document key made of its setting key plus kEditSuffix, while its
 * widget id is the bare setting key. The dropdowns open on labels taken from `prefs`. The summary
 * reads `in_force`, so the two can disagree while a save is pending.
 */
#include "panes/appearance/appearance_view.hpp"

#include <memory>
#include <string>
#include <vector>

#include "panes/appearance/appearance_keys.hpp"
#include "panes/appearance/appearance_themes.hpp"
#include "preferences/text_sizes.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/toggle.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::appearance {
namespace {

using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::Dropdown;
using mirn::ui::controls::Toggle;

constexpr std::string_view kSharedHint =
    "Your theme, contrast, motion, UI-scale, and text-size choices are read by the compositor "
    "and every Mirn app, so the whole system follows the look you pick here. UI scale grows the "
    "entire interface and composes with each display's own fractional scale; text size adjusts "
    "type on top.";

// The document key a control edits. The setting key with kEditSuffix appended, for example
// kThemeKey followed by the suffix.
std::string edit_of(std::string_view key) { return std::string(key) + std::string(kEditSuffix); }

WidgetBox dropdown(const ControlDocument& doc, std::vector<std::string> labels,
                   std::string_view key, std::string_view shown) {
    auto list = std::make_unique<Dropdown>(std::move(labels), doc.key(edit_of(key)));
    list->with_id(std::string(key));
    list->with_current(std::string(shown));
    return list;
}

WidgetBox toggle(const ControlDocument& doc, std::string_view name, std::string_view key) {
    auto made = std::make_unique<Toggle>(std::string(name), doc.key(edit_of(key)));
    made->with_id(std::string(key));
    return made;
}

}  // namespace

mirn::toolkit::WidgetBox appearance_page(const AppearancePrefs& prefs,
                                         const AppearancePrefs& in_force,
                                         mirn::collab::Document& document) {
    const ControlDocument doc(document);
    // picked comes from theme_from_prefs, so the Theme dropdown opens on picked.name, not the
    // stored string. With high contrast on, that is the high-contrast theme's name. A "custom:"
    // name shows the configured theme's name, and a name the toolkit does not know shows the dark
    // theme's name.
    const mirn::ui::theme::Theme picked = theme_from_prefs(prefs);
    const mirn::ui::theme::Theme applied = theme_from_prefs(in_force);

    WidgetList theme_rows;
    theme_rows.push_back(
        labeled_control_row("Theme", dropdown(doc, theme_choices(), kThemeKey, picked.name)));
    theme_rows.push_back(labeled_control_row(
        "UI scale", dropdown(doc, ui_scale_labels(), kUiScaleKey, ui_scale_label(prefs.ui_scale))));
    theme_rows.push_back(labeled_control_row(
        "Text size",
        dropdown(doc, text_size_labels(), kTextSizeKey, text_size_label(prefs.text_scale))));

    WidgetList comfort_rows;
    // Unlike the dropdowns, the toggles are given no starting value from prefs here, only their
    // document key.
    comfort_rows.push_back(
        described_control_row("High contrast", "Maximise contrast for low-vision comfort",
                              toggle(doc, kHighContrastToggle, kHighContrastKey)));
    comfort_rows.push_back(
        described_control_row("Reduce motion", "Skip animations and transitions",
                              toggle(doc, kReduceMotionToggle, kReduceMotionKey)));

    WidgetList applied_rows;
    // The applied values are read from the theme in force after its scales were narrowed to float.
    // A stored 1.25 shows as "125%".
    applied_rows.push_back(value_row("Active theme", applied.name));
    applied_rows.push_back(value_row("UI scale", percent_text(applied.ui_scale)));
    applied_rows.push_back(value_row("Text scale", percent_text(applied.text_scale)));
    applied_rows.push_back(value_row("Reduced motion", applied.reduced_motion ? "On" : "Off"));

    WidgetList cards;
    cards.push_back(card("Theme", card_column(std::move(theme_rows))));
    cards.push_back(card("Accessibility", card_column(std::move(comfort_rows))));
    cards.push_back(card("Applied theme", card_column(std::move(applied_rows))));
    cards.push_back(card("Shared with your apps", hint_text(kSharedHint)));
    return page_column(std::move(cards));
}

}  // namespace settings::panes::appearance
