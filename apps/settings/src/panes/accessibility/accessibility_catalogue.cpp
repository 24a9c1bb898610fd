/*
 * Builds the Accessibility section's automation resource. A fixed table of switches and the
 * section's choices are appended as setting actions, each tied to a control's document key; the
 * on-screen keyboard and screen-reader actions are added only for detected components.
 * add_accessibility_actions does the building, and accessibility_resource starts it from the
 * section's "open" resource. The binding lookups build a fresh resource over an empty document and
 * default preferences to find one action by id.
 */
#include "panes/accessibility/accessibility_catalogue.hpp"

#include <string>
#include <utility>
#include <vector>

#include "panes/accessibility/accessibility_keys.hpp"
#include "panes/accessibility/accessibility_labels.hpp"
#include "preferences/text_sizes.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/setting_specs.hpp"
#include "sidebar/section.hpp"

namespace settings::panes::accessibility {
namespace {

namespace ma = mirn::actions;

// Holds a reference, so the table may name only objects that outlive it, such as the header's
// constexpr controls.
struct SwitchAction {
    const SwitchControl& control;
    std::string_view label;
};

// The nine switches offered whatever is installed, in the order they are added. The on-screen
// keyboard and screen reader are left out because they depend on detected components.
const SwitchAction kSwitches[] = {
    {kHighContrast, "Set high contrast"},   {kReduceMotion, "Set reduced motion"},
    {kLargeCursor, "Set large cursor"},     {kStickyKeys, "Set sticky keys"},
    {kSlowKeys, "Set slow keys"},           {kVisualAlerts, "Set visual alerts"},
    {kCrosshair, "Set pointer crosshair"},  {kThickCaret, "Set thicker text cursor"},
    {kSwitchControl, "Set switch control"},
};

// Joins with ", ": {"Off", "2×", "3×"} gives "Off, 2×, 3×", and an empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& labels) {
    std::string text;
    for (const std::string& label : labels) {
        if (!text.empty()) text += ", ";
        text += label;
    }
    return text;
}

ma::ActionSpec switch_spec(const SwitchControl& control, std::string_view label) {
    return actions::setting_switch_spec(std::string(control.action), std::string(label),
                                        std::string(control.key));
}

// A choice offering `labels` and listing them as its description.
ma::ActionSpec choice_spec(const ChoiceControl& control, std::string_view label,
                           std::vector<std::string> labels, const mirn::collab::Document& document,
                           std::string_view stored) {
    // The description is built before `labels` is moved into the spec, so this step must stay
    // first.
    std::string description = joined(labels);
    return actions::setting_choice_spec(
        std::string(control.action), std::string(label), std::string(control.key),
        std::move(description), std::move(labels),
        actions::current_setting_text(document, control.key, stored));
}

}  // namespace

void add_accessibility_actions(ma::Resource& resource, const mirn::collab::Document& document,
                               const Preferences& prefs, const AssistiveComponents& components) {
    const AccessibilityPrefs& a11y = prefs.accessibility;
    // The resource is moved into a local, grown through with_action calls that take it as an
    // rvalue, and moved back into the caller's object at the end.
    ma::Resource built = std::move(resource);
    for (const SwitchAction& entry : kSwitches) {
        built = std::move(built).with_action(switch_spec(entry.control, entry.label));
    }
    // Only the on-screen keyboard switch depends on osk_installed; the screen reader below depends
    // on a speech engine.
    if (components.osk_installed) {
        built =
            std::move(built).with_action(switch_spec(kOnScreenKeyboard, "Set on-screen keyboard"));
    }
    if (components.speech_engine) {
        built = std::move(built).with_action(switch_spec(kScreenReader, "Set screen reader"));
    }
    // The text size takes its stored value from the appearance preferences, and the other five
    // choices take theirs from the accessibility preferences.
    built =
        std::move(built)
            .with_action(choice_spec(kTextSize, "Set text size", text_size_labels(), document,
                                     text_size_label(prefs.appearance.text_scale)))
            .with_action(choice_spec(kCursorSize, "Set cursor size", labels_of(kCursorSizes),
                                     document, cursor_size_label(a11y.cursor_size)))
            .with_action(choice_spec(kColorFilter, "Set colour filter", labels_of(kColorFilters),
                                     document, color_filter_label(a11y.color_filter)))
            .with_action(choice_spec(kMagnifier, "Set magnifier lens", labels_of(kMagnifiers),
                                     document, magnifier_label(a11y.magnifier_zoom)))
            .with_action(choice_spec(kSwitchKeys, "Set switch keys", labels_of(kSwitchKeyPairs),
                                     document, switch_key_pair_label(a11y.switch_key_pair)))
            .with_action(choice_spec(kSwitchScan, "Set automatic switch scan",
                                     labels_of(kScanIntervals), document,
                                     switch_scan_label(a11y.switch_scan_ms)));
    // Added last, under the same condition as the screen-reader switch, so without a speech engine
    // neither switch nor speech choices exist.
    if (components.speech_engine) {
        built = std::move(built)
                    .with_action(choice_spec(kSpeechRate, "Set screen-reader speech rate",
                                             labels_of(kSpeechRates), document,
                                             speech_rate_label(a11y.screen_reader_rate)))
                    .with_action(choice_spec(kVoice, "Set screen-reader voice", labels_of(kVoices),
                                             document,
                                             screen_reader_voice_label(a11y.screen_reader_voice)));
    }
    resource = std::move(built);
}

// Detects the components afresh on every call instead of taking them from the inputs.
void accessibility_catalogue(ma::Resource& resource, const actions::CatalogueInputs& inputs) {
    add_accessibility_actions(resource, inputs.document, inputs.prefs,
                              AssistiveComponents::detect());
}

ma::Resource accessibility_resource(const mirn::collab::Document& document,
                                    const Preferences& prefs,
                                    const AssistiveComponents& components) {
    ma::Resource resource = actions::section_open_resource(Section::Accessibility);
    add_accessibility_actions(resource, document, prefs, components);
    return resource;
}

std::optional<ma::ActionBinding<bool>> accessibility_switch_binding(std::string_view action_id) {
    // Builds a whole resource for each lookup. An action whose component is not installed is
    // absent, and the lookup then gives none.
    const mirn::collab::Document empty;
    return actions::switch_binding_by_id(
        accessibility_resource(empty, Preferences{}, AssistiveComponents::detect()), action_id);
}

std::optional<ma::ActionBinding<std::string>> accessibility_choice_binding(
    std::string_view action_id) {
    const mirn::collab::Document empty;
    return actions::choice_binding_by_id(
        accessibility_resource(empty, Preferences{}, AssistiveComponents::detect()), action_id);
}

}  // namespace settings::panes::accessibility
