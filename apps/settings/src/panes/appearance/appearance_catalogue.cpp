/*
 * Fills the Appearance section's action resource with five setting actions on the pane's keys: a
 * theme choice, the high contrast and reduced motion toggles, then the text size and UI scale
 * choices. Each action is labelled with the value current_setting_text or current_setting_bool
 * gives for its key from the document and the pane's preferences. The scales are offered as
 * labels, so the stored text_scale and ui_scale doubles pass through text_size_label and
 * ui_scale_label first.
 */
#include "panes/appearance/appearance_catalogue.hpp"

#include <string>
#include <utility>
#include <vector>

#include "panes/appearance/appearance_keys.hpp"
#include "panes/appearance/appearance_themes.hpp"
#include "preferences/text_sizes.hpp"
#include "resources/setting_specs.hpp"

namespace settings::panes::appearance {
namespace {

using actions::current_setting_bool;
using actions::current_setting_text;

}  // namespace

void appearance_catalogue(mirn::actions::Resource& resource,
                          const actions::CatalogueInputs& inputs) {
    const AppearancePrefs& prefs = inputs.prefs.appearance;
    const mirn::collab::Document& doc = inputs.document;

    // The resource is moved through the chain of with_action calls and assigned back, so the
    // caller's resource ends up carrying these five actions in this order.
    resource =
        std::move(resource)
            .with_action(actions::setting_choice_spec(
                "theme", "Set theme", std::string(kThemeKey),
                "Dark, Light, Dracula, Nord, Gruvbox, Solarized", theme_choices(),
                current_setting_text(doc, kThemeKey, prefs.theme)))
            .with_action(actions::setting_toggle_spec(
                "high_contrast", std::string(kHighContrastKey),
                current_setting_bool(doc, kHighContrastKey, prefs.high_contrast), "high contrast"))
            .with_action(actions::setting_toggle_spec(
                "reduce_motion", std::string(kReduceMotionKey),
                current_setting_bool(doc, kReduceMotionKey, prefs.reduce_motion), "reduced motion"))
            .with_action(actions::setting_choice_spec(
                "text_size", "Set text size", std::string(kTextSizeKey),
                "Small, Default, Large, Larger", text_size_labels(),
                current_setting_text(doc, kTextSizeKey, text_size_label(prefs.text_scale))))
            // Without a choice the stored scale is sent back, never a reset to 100%.
            .with_action(actions::setting_choice_spec(
                "ui_scale", "Set UI scale", std::string(kUiScaleKey), "90%, 100%, 110%, 125%, 150%",
                ui_scale_labels(),
                current_setting_text(doc, kUiScaleKey, ui_scale_label(prefs.ui_scale))));
}

}  // namespace settings::panes::appearance
