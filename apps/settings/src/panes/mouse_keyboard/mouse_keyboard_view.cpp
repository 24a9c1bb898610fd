/*
 * Builds the Mouse & Keyboard page as one column of six cards from a MouseKeyboardState and a
 * collaborative document. mouse_keyboard_view makes one Bindings pair, the section resource and
 * the text-assistance resource, and passes it to each card builder in page order. Keyboard,
 * source, pointer and button controls start from the state through fresh local cells and bind to
 * the section resource. The two spelling switches instead read and write keys of the given
 * document and bind to the text-assistance resource. A control whose binding lookup finds nothing
 * is logged and left without an action, and a source button is also disabled then.
 */
#include "panes/mouse_keyboard/mouse_keyboard_view.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "log/log.hpp"
#include "panes/kit/save_notice.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_catalogue.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_keys.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_labels.hpp"
#include "preferences/preferences.hpp"
#include "resources/binding_lookup.hpp"
#include "toolkit/local_state.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/slider.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/item_blocks.hpp"

namespace settings::panes::mouse_keyboard {
namespace {

namespace ma = mirn::actions;
using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::Dropdown;
using mirn::ui::controls::Slider;
using mirn::ui::controls::SliderRange;
using mirn::ui::controls::Toggle;
using mirn::ui::widget::Row;
using mirn::ui::widget::Text;

// The warnings logged when a lookup finds no action: the second is used only for the source
// buttons, the first for every other control through bind's default.
constexpr std::string_view kActionMissing = "Mouse & Keyboard action must be published";
constexpr std::string_view kSourceActionMissing = "keyboard source action must be published";
constexpr double kSourceLabelSize = 13.0;
constexpr double kActiveMarkSize = 12.0;
constexpr double kSourceButtonSpacing = 8.0;
// sources_card offers the add picker only while fewer than this many sources are listed;
// kSourceLimitHint states the same number in words.
constexpr std::size_t kMaxActiveSources = 4;

constexpr std::string_view kRepeatHint =
    "Changes apply to this user session through the compositor. With multiple sources, "
    "Alt+Shift switches temporarily; Super+Space remains global search.";
constexpr std::string_view kSpellingHint =
    "Press Backspace immediately to restore the original word. Passwords are always excluded; "
    "other structured fields require an app to opt in.";
constexpr std::string_view kSourceLimitHint =
    "Up to four input sources can be active at once, matching the interoperable XKB group limit.";
constexpr std::string_view kPenHint =
    "Absolute pen and tablet mapping follows the selected display connector. Controls appear "
    "only when a tablet is attached; pressure curves and button mappings are stored per device.";

// The action's name goes in as a log field, so each warning says which control was left unbound.
void warn_unbound(std::string_view message, std::string_view action) {
    mirn::log::warn(message, {{mirn::log::field::kAction, action}});
}

// The page's bindings, all taken from one resource built for the page.
struct Bindings {
    // The section resource from mouse_keyboard_resource, behind every control but the spelling
    // switches.
    ma::Resource section;
    // The text-assistance resource, whose setting actions store the spelling flags.
    ma::Resource text;
};

// Serves any control with on_action and any optional binding: an empty binding only logs `missing`
// with the action's name, and the control is still returned and placed on the page.
template <class Control, class Binding>
void bind(Control& control, std::optional<Binding> binding, std::string_view action,
          std::string_view missing = kActionMissing) {
    if (binding) {
        control.on_action(std::move(*binding));
    } else {
        warn_unbound(missing, action);
    }
}

// The toggle's cell is created here from `value`, the stored preference at build time, and is tied
// to nothing else in this file; its only link to the preference is the bound action.
std::unique_ptr<Toggle> switch_control(const Bindings& bindings, std::string_view label,
                                       std::string_view id, std::string_view action, bool value) {
    auto toggle =
        Toggle::from_state(std::string(label), mirn::toolkit::LocalState<bool>::create(value));
    toggle->with_id(std::string(id));
    bind(*toggle, mouse_keyboard_switch_binding(bindings.section, action), action);
    return toggle;
}

WidgetBox switch_row(const Bindings& bindings, std::string_view label, std::string_view description,
                     std::string_view id, std::string_view action, bool value) {
    return described_row(label, description, switch_control(bindings, label, id, action, value));
}

// Callers pass values on the scale of SliderRange{0.0, 1.0, 0.0}: key repeat through
// key_repeat_view's slider value, and the pointer speeds as stored or by their fallback.
std::unique_ptr<Slider> level_control(const Bindings& bindings, std::string_view label,
                                      std::string_view id, std::string_view action, double value) {
    auto slider = Slider::from_state(std::string(label), SliderRange{0.0, 1.0, 0.0},
                                     mirn::toolkit::LocalState<double>::create(value));
    slider->with_id(std::string(id));
    bind(*slider, mouse_keyboard_number_binding(bindings.section, action), action);
    return slider;
}

// Options and selection are display labels, not codes. Most callers pass the selected label again
// as the placeholder; the add picker starts with an empty selection and "Choose a source" instead.
std::unique_ptr<Dropdown> list_control(const Bindings& bindings, std::vector<std::string> options,
                                       const std::string& selected, std::string_view id,
                                       std::string_view action, std::string placeholder) {
    auto dropdown = Dropdown::from_state(std::move(options),
                                         mirn::toolkit::LocalState<std::string>::create(selected));
    dropdown->with_id(std::string(id)).with_placeholder(std::move(placeholder));
    bind(*dropdown, mouse_keyboard_text_binding(bindings.section, action), action);
    return dropdown;
}

// Dropdown takes owned strings, so the label views are copied.
std::vector<std::string> label_strings(std::span<const std::string_view> labels) {
    return {labels.begin(), labels.end()};
}

WidgetBox keyboard_card(const MouseKeyboardState& state, const Bindings& bindings) {
    const InputPrefs& input = state.input;
    WidgetList rows;
    std::vector<std::string> labels;
    // Labels follow the stored order of the sources, the same order the sources card lists them
    // in.
    for (const std::string& code : input.keyboard_layouts) {
        labels.push_back(source_label(state.catalogue, code));
    }
    // The state is normalised so that the active code is among the sources, which puts its label
    // among the options; it is both the selection and the placeholder.
    const std::string active = source_label(state.catalogue, input.keyboard_layout);
    rows.push_back(labeled_control_row(
        "Active input source", list_control(bindings, std::move(labels), active, "input.layout",
                                            kActiveSourceAction, active)));
    // Caption and slider position come from one reading of the prefs, so the text beside the
    // slider matches where it sits.
    const KeyRepeatView repeat = key_repeat_view(input);
    rows.push_back(
        described_control_row("Key repeat speed", repeat.caption,
                              level_control(bindings, "Key repeat speed", "input.key_repeat",
                                            kKeyRepeatAction, repeat.slider)));
    rows.push_back(hint_text(kRepeatHint));
    // The stored compose key is shown by its label, which serves as both selection and placeholder
    // of the list of kComposeLabels.
    const std::string compose(compose_label(input.compose_key));
    rows.push_back(labeled_control_row(
        "Compose key", list_control(bindings, label_strings(kComposeLabels), compose, "input.compose_key",
                                    kComposeKeyAction, compose)));
    return card("Keyboard", card_column(std::move(rows)));
}

// Unlike switch_row, the toggle is backed by `key` in the live document through ControlDocument,
// so it shows whatever the document holds there; the key doubles as the control id and the binding
// comes from bindings.text.
WidgetBox text_switch_row(const Bindings& bindings, mirn::collab::Document& document,
                          std::string_view label, std::string_view description,
                          std::string_view key, std::string_view action) {
    auto toggle = std::make_unique<Toggle>(std::string(label),
                                           ControlDocument(document).key(std::string(key)));
    toggle->with_id(std::string(key));
    bind(*toggle, mouse_keyboard_switch_binding(bindings.text, action), action);
    return described_row(label, description, std::move(toggle));
}

WidgetBox spell_card(const Bindings& bindings, mirn::collab::Document& document, bool waiting) {
    WidgetList rows;
    rows.push_back(text_switch_row(bindings, document, "Check spelling while typing",
                                   "Underline possible misspellings in natural-language fields",
                                   kCheckSpellingKey, kSpellCheckingAction));
    rows.push_back(
        text_switch_row(bindings, document, "Auto-correct obvious misspellings",
                        "Apply only high-confidence corrections after Space, punctuation, or Enter",
                        kAutoCorrectKey, kAutoCorrectAction));
    rows.push_back(hint_text(kSpellingHint));
    // The notice is added only when the caller passes `waiting`, below the spelling hint.
    if (waiting) rows.push_back(hint_text(panes::waiting_text()));
    return card("Spell checker", card_column(std::move(rows)));
}

// `offered` is the caller's position check. When it is false, no lookup is made and nothing is
// logged; only an offered action that cannot be found warns. Either way a button left without a
// binding is disabled.
std::unique_ptr<Button> source_button(const Bindings& bindings, const std::string& code,
                                      std::size_t index, std::string_view part,
                                      std::string_view caption, std::string_view name,
                                      std::string_view action, bool offered) {
    auto button = std::make_unique<Button>(source_control_id(index, part), std::string(caption));
    button->with_accessible_name(std::string(name));
    std::optional<ma::ActionBinding<ma::Unit>> binding;
    if (offered) {
        binding = keyboard_source_action_binding(bindings.section, code, action);
        if (!binding) warn_unbound(kSourceActionMissing, action);
    }
    // A button whose action is not offered at its position cannot be pressed.
    if (binding) {
        button->on_action(std::move(*binding));
    } else {
        button->set_enabled(false);
    }
    return button;
}

WidgetBox source_row(const MouseKeyboardState& state, const Bindings& bindings, std::size_t index) {
    const std::string& code = state.input.keyboard_layouts[index];
    // With three sources, index 0 gets no working up button, index 2 no working down button, and
    // all three can be removed; with a single source none of its three buttons is offered.
    const std::size_t count = state.input.keyboard_layouts.size();
    auto row = std::make_unique<Row>();
    row->with_spacing(kSourceButtonSpacing);
    // A layout's name can be long ("Arabic (Morocco) — Berber (Morocco, Tifinagh extended
    // phonetic)"): it takes the room the buttons leave and wraps there rather than being cut.
    const std::string name = source_label(state.catalogue, code);
    auto label = std::make_unique<Text>(name);
    label->with_size(kSourceLabelSize).wrapping();
    label->style().grow = 1.0;
    row->push(std::move(label));
    // Codes, not labels, decide which row carries the "Active" mark.
    if (code == state.input.keyboard_layout) {
        auto mark = std::make_unique<Text>("Active");
        mark->with_size(kActiveMarkSize).with_tone(Text::Tone::muted);
        // With shrink 0 the mark keeps its full width, while the label, which grows, takes and
        // wraps in the room left.
        mark->style().shrink = 0.0;
        row->push(std::move(mark));
    }
    row->push(source_button(bindings, code, index, "up", "↑", "Move input source up", kMoveUpAction,
                            index > 0));
    row->push(source_button(bindings, code, index, "down", "↓", "Move input source down",
                            kMoveDownAction, index + 1 < count));
    row->push(source_button(bindings, code, index, "remove", "Remove", "Remove input source",
                            kRemoveAction, count > 1));
    // Every source's row has the same buttons, beside "Active" on one: each says whose.
    return item_block(name, std::move(row));
}

WidgetBox sources_card(const MouseKeyboardState& state, const Bindings& bindings) {
    const std::vector<std::string>& sources = state.input.keyboard_layouts;
    WidgetList rows;
    // One row per source, by index, in stored order.
    for (std::size_t i = 0; i < sources.size(); ++i) rows.push_back(source_row(state, bindings, i));
    std::vector<std::string> addable;
    for (const input::KeyboardLayoutEntry& entry : state.catalogue) {
        // Addable: catalogue entries whose code is not already a source, listed by label in
        // catalogue order.
        if (std::ranges::find(sources, entry.code) == sources.end()) addable.push_back(entry.label);
    }
    // For example, three sources with something left to add show the picker; four sources, or a
    // catalogue with nothing left, show the limit hint instead.
    if (sources.size() < kMaxActiveSources && !addable.empty()) {
        auto picker = list_control(bindings, std::move(addable), std::string(),
                                   kAddSourcePickerId, kAddSourceAction,
                                   "Choose a source");
        rows.push_back(labeled_control_row("Add a language or layout", std::move(picker)));
    } else {
        rows.push_back(hint_text(kSourceLimitHint));
    }
    return card("Input sources", card_column(std::move(rows)));
}

// Per-device values are optional: unset, both speeds fall back to the shared pointer_speed and
// both scroll switches to natural_scroll. With touchpad_pointer_speed unset and pointer_speed 0.4,
// the touchpad slider starts at 0.4.
WidgetBox pointer_card(const InputPrefs& input, const Bindings& bindings) {
    WidgetList rows;
    rows.push_back(labeled_control_row(
        "Touchpad speed",
        level_control(bindings, "Touchpad speed", "input.touchpad_pointer_speed",
                      kTouchpadSpeedAction,
                      input.touchpad_pointer_speed.value_or(input.pointer_speed))));
    rows.push_back(labeled_control_row(
        "Mouse speed",
        level_control(bindings, "Mouse speed", "input.mouse_pointer_speed", kMouseSpeedAction,
                      input.mouse_pointer_speed.value_or(input.pointer_speed))));
    rows.push_back(switch_row(bindings, "Touchpad natural scrolling",
                              "Content tracks finger movement", "input.touchpad_natural_scroll",
                              kTouchpadNaturalScrollAction,
                              input.touchpad_natural_scroll.value_or(input.natural_scroll)));
    rows.push_back(switch_row(bindings, "Mouse natural scrolling",
                              "Content moves in the wheel direction", "input.mouse_natural_scroll",
                              kMouseNaturalScrollAction,
                              input.mouse_natural_scroll.value_or(input.natural_scroll)));
    rows.push_back(switch_row(bindings, "Tap to click", "Tap the touchpad to register a click",
                              "input.tap_click", kTapToClickAction, input.tap_to_click));
    rows.push_back(switch_row(bindings, "Tap-and-drag", "Hold after a tap, then move to drag",
                              "input.tap_drag", kTapDragAction, input.tap_drag));
    rows.push_back(switch_row(bindings, "Disable while typing", "Prevents accidental palm input",
                              "input.disable_while_typing", kDisableWhileTypingAction,
                              input.disable_while_typing));
    rows.push_back(switch_row(bindings, "Touchpad gestures",
                              "Three-finger navigation; app gestures still receive other gestures",
                              "input.touchpad_gestures", kTouchpadGesturesAction,
                              input.touchpad_gestures));
    return card("Pointer", card_column(std::move(rows)));
}

WidgetBox buttons_card(const InputPrefs& input, const Bindings& bindings) {
    WidgetList rows;
    rows.push_back(switch_row(bindings, "Left-handed", "Swap primary and secondary buttons",
                              "input.left_handed", kLeftHandedAction, input.left_handed));
    rows.push_back(switch_row(
        bindings, "Middle-button emulation", "Press left and right together for middle-click",
        "input.middle_emulation", kMiddleEmulationAction, input.middle_emulation));
    // Any profile other than "flat", an empty one included, shows as "Adaptive".
    const std::string profile = input.accel_profile == "flat" ? "Flat" : "Adaptive";
    rows.push_back(labeled_control_row(
        "Acceleration", list_control(bindings, label_strings(kAccelerationLabels), profile,
                                     "input.accel_profile", kAccelerationAction, profile)));
    return card("Buttons & acceleration", card_column(std::move(rows)));
}

}  // namespace

// Only the two spelling switches use `document`; every other control takes its starting value from
// `state`, and the cards are pushed in page order.
WidgetBox mouse_keyboard_view(const MouseKeyboardState& state, mirn::collab::Document& document,
                              bool waiting) {
    // One resource for every binding of the page: built over an empty document, as automation
    // would see it before the page wrote anything, and over the layout catalogue read once.
    const mirn::collab::Document empty;
    // Only `input` is copied from the state; every other member of Preferences stays default while
    // the resource is built.
    Preferences prefs;
    prefs.input = state.input;
    const Bindings bindings{mouse_keyboard_resource(empty, prefs, state.catalogue),
                            text_assistance_resource()};
    WidgetList cards;
    cards.push_back(keyboard_card(state, bindings));
    cards.push_back(spell_card(bindings, document, waiting));
    cards.push_back(sources_card(state, bindings));
    cards.push_back(pointer_card(state.input, bindings));
    cards.push_back(buttons_card(state.input, bindings));
    cards.push_back(card("Pen & tablet", hint_text(kPenHint)));
    return page_column(std::move(cards));
}

}  // namespace settings::panes::mouse_keyboard
