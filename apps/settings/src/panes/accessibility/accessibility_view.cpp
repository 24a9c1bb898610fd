/*
 * Builds the Accessibility page as four cards of rows, followed by a card of explanatory text.
 * Each build detects the installed assistive components first. A Controls helper then makes every
 * toggle and dropdown, binding its value to the document key of the same name and its press to the
 * matching action of an accessibility resource. Rows for absent components become plain value rows
 * that say what is missing. Each card gets the keys of its controls, so it can add a waiting
 * notice when any of them is in the `waiting` set.
 */
#include "panes/accessibility/accessibility_view.hpp"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <set>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "panes/accessibility/accessibility_catalogue.hpp"
#include "panes/accessibility/accessibility_keys.hpp"
#include "panes/accessibility/accessibility_labels.hpp"
#include "panes/accessibility/assistive_components.hpp"
#include "preferences/text_sizes.hpp"
#include "resources/binding_lookup.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/toggle.hpp"
#include "panes/kit/save_notice.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::accessibility {
namespace {

using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::Dropdown;
using mirn::ui::controls::Toggle;

// Shown unchanged as the only content of the last card.
constexpr std::string_view kSharedHint =
    "Vision comforts are the same settings the Appearance pane offers — changing them here or "
    "there updates one shared value. Pointer sizing, sticky keys and slow keys are applied by the "
    "compositor's input layer. Colour filters, the magnifier and pointer guides are final-scene "
    "compositor effects. Text-caret width is owned by the shared toolkit. The screen reader "
    "reloads in every Mirn app and visual alerts are rendered by shell chrome. The on-screen "
    "keyboard is a sandboxed system service: the compositor starts it on a private input-method "
    "socket and keeps its surface out of workspace tiles. Unsupported capabilities are "
    "identified explicitly instead of being stored as inert toggles.";

// Builds the controls of one page, bound to the actions of one resource built for it.
class Controls {
  public:
    // The resource is built from an empty document and default preferences. Only its action
    // bindings are read here, each looked up by a control's action id.
    Controls(mirn::collab::Document& document, const AssistiveComponents& components)
        : doc_(document),
          bindings_(accessibility_resource(mirn::collab::Document(), Preferences{}, components)) {}

    // The toggle is named and identified by its key and reads and writes that key in the document.
    // If the resource holds no switch action under the control's action id, the toggle is left
    // without one.
    WidgetBox toggle_row(const SwitchControl& control) const {
        auto made =
            std::make_unique<Toggle>(std::string(control.key), doc_.key(std::string(control.key)));
        made->with_id(std::string(control.key));
        if (auto binding = actions::switch_binding_by_id(bindings_, control.action)) {
            made->on_action(std::move(*binding));
        }
        return described_control_row(control.label, control.description, std::move(made));
    }

    // `labels` are the dropdown's choices and `shown` is the label of the stored value, set as its
    // placeholder. Like a toggle, it is bound to its key in the document and, when one is found,
    // to its choice action.
    WidgetBox choice_row(const ChoiceControl& control, std::vector<std::string> labels,
                         std::string_view shown) const {
        auto made =
            std::make_unique<Dropdown>(std::move(labels), doc_.key(std::string(control.key)));
        if (auto binding = actions::choice_binding_by_id(bindings_, control.action)) {
            made->on_action(std::move(*binding));
        }
        made->with_id(std::string(control.key));
        made->with_placeholder(std::string(shown));
        return labeled_control_row(control.label, std::move(made));
    }

  private:
    // Handle on the document given to the constructor; every control takes its key from it.
    ControlDocument doc_;
    mirn::actions::Resource bindings_;
};

// A card of `rows`. While a press of one of its controls (`keys`) waits for another program
// that holds the settings, it says so below them, so that none of them moves when the notice
// comes or goes.
WidgetBox card_of(std::string_view title, WidgetList rows,
                  std::initializer_list<std::string_view> keys,
                  const std::set<std::string, std::less<>>& waiting) {
    // `keys` lists every key a card may hold, including the on-screen keyboard's and the screen
    // reader's even when their rows are plain text, so the notice depends only on what is in the
    // waiting set.
    if (std::ranges::any_of(keys, [&](std::string_view key) { return waiting.contains(key); })) {
        rows.push_back(hint_text(waiting_text()));
    }
    return card(std::string(title), card_column(std::move(rows)));
}

}  // namespace

mirn::toolkit::WidgetBox accessibility_page(const AppearancePrefs& appearance,
                                            const AccessibilityPrefs& a,
                                            mirn::collab::Document& document,
                                            const std::set<std::string, std::less<>>& waiting) {
    // Detected on every build, so a component installed or removed shows at the next build of the
    // page.
    const AssistiveComponents components = AssistiveComponents::detect();
    const Controls controls(document, components);

    WidgetList vision;
    vision.push_back(controls.toggle_row(kHighContrast));
    vision.push_back(controls.toggle_row(kReduceMotion));
    // Text size reads the appearance section and the other choices read the accessibility one;
    // each placeholder is the label of the stored value.
    vision.push_back(
        controls.choice_row(kTextSize, text_size_labels(), text_size_label(appearance.text_scale)));
    vision.push_back(controls.choice_row(kColorFilter, labels_of(kColorFilters),
                                         color_filter_label(a.color_filter)));
    vision.push_back(
        controls.choice_row(kMagnifier, labels_of(kMagnifiers), magnifier_label(a.magnifier_zoom)));

    WidgetList pointer;
    pointer.push_back(controls.toggle_row(kLargeCursor));
    pointer.push_back(controls.choice_row(kCursorSize, labels_of(kCursorSizes),
                                          cursor_size_label(a.cursor_size)));
    pointer.push_back(controls.toggle_row(kCrosshair));
    pointer.push_back(controls.toggle_row(kThickCaret));

    WidgetList typing;
    typing.push_back(controls.toggle_row(kStickyKeys));
    typing.push_back(controls.toggle_row(kSlowKeys));
    // Without the keyboard package the row names the package to add instead of offering a toggle.
    if (components.osk_installed) {
        typing.push_back(controls.toggle_row(kOnScreenKeyboard));
    } else {
        typing.push_back(
            value_row(kOnScreenKeyboard.label,
                      "Not installed — add the signed " + osk_package_id() + " system package"));
    }
    typing.push_back(controls.toggle_row(kSwitchControl));
    typing.push_back(controls.choice_row(kSwitchKeys, labels_of(kSwitchKeyPairs),
                                         switch_key_pair_label(a.switch_key_pair)));
    typing.push_back(controls.choice_row(kSwitchScan, labels_of(kScanIntervals),
                                         switch_scan_label(a.switch_scan_ms)));

    WidgetList assistive;
    // The screen reader's toggle, rate and voice appear only when a speech engine was found; the
    // engine's name is shown in a row of its own.
    if (components.speech_engine) {
        assistive.push_back(controls.toggle_row(kScreenReader));
        assistive.push_back(value_row("Speech engine", *components.speech_engine));
        assistive.push_back(controls.choice_row(kSpeechRate, labels_of(kSpeechRates),
                                                speech_rate_label(a.screen_reader_rate)));
        assistive.push_back(controls.choice_row(kVoice, labels_of(kVoices),
                                                screen_reader_voice_label(a.screen_reader_voice)));
    } else {
        assistive.push_back(
            value_row("Screen reader", "Unavailable — install Speech Dispatcher or eSpeak NG"));
    }
    // Visual alerts depend on no detected component and always get a toggle; the two rows after it
    // are fixed text.
    assistive.push_back(controls.toggle_row(kVisualAlerts));
    assistive.push_back(
        value_row("Application focus highlight", "Not yet available for non-Mirn applications"));
    assistive.push_back(
        value_row("Live captions", "Unavailable — no local speech-to-text engine is installed"));

    // Each key list matches the rows of its card, so a waiting press is reported in the card that
    // holds its control.
    WidgetList cards;
    cards.push_back(card_of("Vision", std::move(vision),
                            {kHighContrastKey, kReduceMotionKey, kTextSizeKey, kColorFilterKey,
                             kMagnifierKey},
                            waiting));
    cards.push_back(card_of("Pointer", std::move(pointer),
                            {kLargeCursorKey, kCursorSizeKey, kCrosshairKey, kThickCaretKey},
                            waiting));
    cards.push_back(card_of("Typing", std::move(typing),
                            {kStickyKeysKey, kSlowKeysKey, kOnScreenKeyboardKey, kSwitchControlKey,
                             kSwitchKeysKey, kSwitchScanKey},
                            waiting));
    cards.push_back(card_of("More assistive technology", std::move(assistive),
                            {kScreenReaderKey, kReaderRateKey, kReaderVoiceKey, kVisualAlertsKey},
                            waiting));
    // This card has no controls and takes no keys, so it never shows the waiting notice.
    cards.push_back(card("Shared with your apps", hint_text(kSharedHint)));
    return page_column(std::move(cards));
}

}  // namespace settings::panes::accessibility
