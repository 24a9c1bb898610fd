/*
 * Builds the Mouse & Keyboard section's automation resource. Tables of switch and level rows
 * become actions whose closures encode an InputOperation from the call's arguments, two choice
 * lists and two control-document toggles follow, then the keyboard-source part is derived from the
 * active sources and the layout catalogue. add_mouse_keyboard_actions does the work:
 * mouse_keyboard_catalogue reads the catalogue afresh for the pane table, and
 * mouse_keyboard_resource takes one already read. The binding helpers look actions up in a built
 * resource and pair them with converters from control values to action arguments, so the resource
 * must exist before anything is bound.
 */
#include "panes/mouse_keyboard/mouse_keyboard_catalogue.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "panes/mouse_keyboard/mouse_keyboard_keys.hpp"
#include "payloads/command_of.hpp"
#include "payloads/device_operations.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/operation_specs.hpp"
#include "resources/setting_specs.hpp"
#include "resources/spec_builders.hpp"

namespace settings::panes::mouse_keyboard {
namespace {

namespace ma = mirn::actions;
namespace in = actions::input;
namespace ks = actions::keyboard_source;
using actions::InputOperation;
using actions::KeyboardSourceOperation;

constexpr std::string_view kSwitchLabel = "Whether this local preference is enabled";
constexpr std::string_view kLevelLabel = "New local input value";
// Matches the clamp and the schema bounds in level_spec.
constexpr std::string_view kLevelDescription = "0.0 – 1.0";
constexpr std::string_view kPickLabel = "Device-local input value";
constexpr std::string_view kPickDescription = "Choose an input preference";
constexpr std::string_view kLayoutLabel = "Installed layout";
constexpr std::string_view kLayoutDescription = "Choose an installed keyboard layout";

struct SwitchRow {
    std::string_view id;
    std::string_view label;
    // A plain function pointer, filled by captureless lambdas in the table, which is what lets the
    // row tables be constexpr.
    InputOperation (*make)(bool);
};

// Each row becomes one boolean action, in table order; the size in the type must match the rows
// listed.
constexpr std::array<SwitchRow, 8> kSwitches = {{
    {kTouchpadNaturalScrollAction, "Set touchpad natural scrolling",
     [](bool on) { return InputOperation(in::SetTouchpadNaturalScroll{on}); }},
    {kMouseNaturalScrollAction, "Set mouse natural scrolling",
     [](bool on) { return InputOperation(in::SetMouseNaturalScroll{on}); }},
    {kTapToClickAction, "Set tap to click",
     [](bool on) { return InputOperation(in::SetTapToClick{on}); }},
    {kTapDragAction, "Set tap and drag",
     [](bool on) { return InputOperation(in::SetTapDrag{on}); }},
    {kDisableWhileTypingAction, "Set disable while typing",
     [](bool on) { return InputOperation(in::SetDisableWhileTyping{on}); }},
    {kMiddleEmulationAction, "Set middle-button emulation",
     [](bool on) { return InputOperation(in::SetMiddleEmulation{on}); }},
    {kLeftHandedAction, "Set left-handed pointer buttons",
     [](bool on) { return InputOperation(in::SetLeftHanded{on}); }},
    {kTouchpadGesturesAction, "Set touchpad gestures",
     [](bool on) { return InputOperation(in::SetTouchpadGestures{on}); }},
}};

struct LevelRow {
    std::string_view id;
    std::string_view label;
    InputOperation (*make)(double);
};

// All three levels share the 0.0 to 1.0 range that level_spec enforces.
constexpr std::array<LevelRow, 3> kLevels = {{
    {kTouchpadSpeedAction, "Set touchpad speed",
     [](double v) { return InputOperation(in::SetTouchpadPointerSpeed{v}); }},
    {kMouseSpeedAction, "Set mouse speed",
     [](double v) { return InputOperation(in::SetMousePointerSpeed{v}); }},
    {kKeyRepeatAction, "Set key-repeat rate",
     [](double v) { return InputOperation(in::SetKeyRepeat{v}); }},
}};

struct ToggleRow {
    std::string_view id;
    std::string_view key;
    std::string_view name;
};

// These rows carry no InputOperation: each becomes a setting toggle on its control-document key
// instead.
constexpr std::array<ToggleRow, 2> kToggles = {{
    {kSpellCheckingAction, kCheckSpellingKey, "spell checking while typing"},
    {kAutoCorrectAction, kAutoCorrectKey, "automatic spelling correction"},
}};

std::vector<std::string> input_tags() { return {"device-local", "input"}; }

std::expected<ma::EncodedAction, ma::ActionError> encode(const InputOperation& operation) {
    // Every switch, level and choice action is encoded under the same InputOperation command.
    return actions::encode_fixed_operation(operation, actions::command_of<InputOperation>());
}

std::expected<ma::ActionSpec, ma::ActionError> switch_spec(const SwitchRow& row) {
    auto closure = [make = row.make](const ma::ActionArgs& args) {
        // A missing "value" argument encodes false rather than failing, so an argument-less call
        // turns the preference off.
        return encode(make(args.boolean("value").value_or(false)));
    };
    return actions::effect_param_spec(
        row.id, row.label, actions::kSwitchDescription, actions::command_of<InputOperation>(),
        ma::ActionParam::boolean("value", std::string(kSwitchLabel)), closure, input_tags());
}

std::expected<ma::ActionSpec, ma::ActionError> level_spec(const LevelRow& row) {
    auto closure = [make = row.make](const ma::ActionArgs& args) {
        // A missing value reads as 0.0 and anything outside the range is clamped, e.g. 1.7 encodes
        // as 1.0 and -0.2 as 0.0.
        return encode(make(std::clamp(args.number("value").value_or(0.0), 0.0, 1.0)));
    };
    return actions::effect_param_spec(row.id, row.label, kLevelDescription,
                                      actions::command_of<InputOperation>(),
                                      ma::ActionParam::number("value", std::string(kLevelLabel))
                                          .with_schema({.minimum = 0.0, .maximum = 1.0}),
                                      closure, input_tags());
}

// A pick among `choices` whose absent argument takes the first of them.
std::expected<ma::ActionSpec, ma::ActionError> input_choice_action(
    std::string_view id, std::string_view label, std::vector<std::string> choices,
    InputOperation (*make)(std::string)) {
    // An empty list leaves the fallback empty instead of reading front().
    std::string first = choices.empty() ? std::string() : choices.front();
    auto closure = [make, first = std::move(first)](const ma::ActionArgs& args) {
        return encode(make(args.text("choice").value_or(first)));
    };
    return actions::effect_param_spec(
        id, label, kPickDescription, actions::command_of<InputOperation>(),
        ma::ActionParam::choice("choice", std::string(kPickLabel), std::move(choices)), closure,
        input_tags());
}

std::vector<std::string> texts(std::span<const std::string_view> labels) {
    return {labels.begin(), labels.end()};
}

std::expected<ma::ActionSpec, ma::ActionError> add_source_spec(
    std::vector<std::string> candidates) {
    // front() needs a non-empty list; the only caller checks that candidates is non-empty first.
    std::string first = candidates.front();
    auto closure = [first = std::move(first)](const ma::ActionArgs& args) {
        // The Add operation carries the picked catalogue label, not a layout code.
        return actions::encode_fixed_operation(
            KeyboardSourceOperation(ks::Add{args.text("label").value_or(first)}),
            actions::command_of<KeyboardSourceOperation>());
    };
    return actions::effect_param_spec(
        kAddSourceAction, "Add keyboard input source", kLayoutDescription,
        actions::command_of<KeyboardSourceOperation>(),
        ma::ActionParam::choice("label", std::string(kLayoutLabel), std::move(candidates)), closure,
        {"device-local", "input-source"});
}

// The item's id is the source prefix plus the stored code, the same string
// keyboard_source_action_binding searches for. Its actions follow its position: with three
// sources, index 0 gets move-down and remove, index 1 all three, index 2 move-up and remove. A
// lone source gets none, so the last source cannot be removed from here.
ma::Resource source_item(std::span<const input::KeyboardLayoutEntry> catalogue,
                         const std::string& source, std::size_t index, std::size_t count) {
    ma::Resource item(std::string(actions::kInputSourcePrefix) + source,
                      std::string(kInputSourceKind), source_label(catalogue, source));
    if (index > 0) {
        item = std::move(item).with_action(actions::operation_spec(
            std::string(kMoveUpAction), "Move input source up", ks::MoveUp{index}));
    }
    if (index + 1 < count) {
        item = std::move(item).with_action(actions::operation_spec(
            std::string(kMoveDownAction), "Move input source down", ks::MoveDown{index}));
    }
    if (count >= 2) {
        item = std::move(item).with_action(actions::operation_spec(
            std::string(kRemoveAction), "Remove input source", ks::Remove{index}));
    }
    return item;
}

bool is_active(std::span<const std::string> sources, std::string_view code) {
    return std::ranges::find(sources, code) != sources.end();
}

}  // namespace

std::vector<std::string> active_input_sources(const InputPrefs& input) {
    // The result is never empty: keyboard_layouts wins when it has entries, else a one-element
    // list holding keyboard_layout.
    if (!input.keyboard_layouts.empty()) return input.keyboard_layouts;
    return {input.keyboard_layout};
}

std::string source_label(std::span<const input::KeyboardLayoutEntry> catalogue,
                         std::string_view code) {
    // A code the catalogue does not know shows as the code itself.
    auto entry = std::ranges::find(catalogue, code, &input::KeyboardLayoutEntry::code);
    return entry == catalogue.end() ? std::string(code) : entry->label;
}

void add_mouse_keyboard_actions(ma::Resource& resource, const mirn::collab::Document& document,
                                const Preferences& prefs,
                                std::span<const input::KeyboardLayoutEntry> catalogue) {
    // Actions are appended in this order: switches, levels, acceleration, compose key, toggles,
    // active source, add picker; the source items follow as children.
    for (const SwitchRow& row : kSwitches)
        resource = std::move(resource).with_action(switch_spec(row));
    for (const LevelRow& row : kLevels) resource = std::move(resource).with_action(level_spec(row));
    resource = std::move(resource).with_action(input_choice_action(
        kAccelerationAction, "Set pointer acceleration profile", texts(kAccelerationLabels),
        [](std::string profile) {
            return InputOperation(in::SetAccelerationProfile{std::move(profile)});
        }));
    resource = std::move(resource).with_action(input_choice_action(
        kComposeKeyAction, "Set compose key", texts(kComposeLabels),
        [](std::string key) { return InputOperation(in::SetComposeKey{std::move(key)}); }));
    for (const ToggleRow& row : kToggles) {
        resource = std::move(resource).with_action(actions::setting_toggle_spec(
            std::string(row.id), std::string(row.key),
            actions::current_setting_bool(document, row.key, true), row.name));
    }

    const std::vector<std::string> sources = active_input_sources(prefs.input);
    std::vector<std::string> active_labels;
    // Only sources the catalogue knows become active-source choices, offered by label; when none
    // match, the action is left out altogether.
    for (const std::string& source : sources) {
        auto entry = std::ranges::find(catalogue, source, &input::KeyboardLayoutEntry::code);
        if (entry != catalogue.end()) active_labels.push_back(entry->label);
    }
    if (!active_labels.empty()) {
        resource = std::move(resource).with_action(
            input_choice_action(kActiveSourceAction, "Set active keyboard input source",
                                std::move(active_labels), [](std::string label) {
                                    return InputOperation(in::SetActiveSource{std::move(label)});
                                }));
    }
    std::vector<std::string> candidates;
    for (const input::KeyboardLayoutEntry& entry : catalogue) {
        // Candidates are the catalogue layouts not already active, offered by label and sorted
        // alphabetically.
        if (!is_active(sources, entry.code)) candidates.push_back(entry.label);
    }
    std::ranges::sort(candidates);
    // The add picker appears only while one to three sources are active, so an add leaves at most
    // four.
    if (!candidates.empty() && sources.size() <= 3) {
        resource = std::move(resource).with_action(add_source_spec(std::move(candidates)));
    }
    // Children stop at kMaxInputSourceItems, but each item's moves and removal are judged against
    // the full source count.
    const std::size_t items = std::min(sources.size(), kMaxInputSourceItems);
    for (std::size_t i = 0; i < items; ++i) {
        resource =
            std::move(resource).with_child(source_item(catalogue, sources[i], i, sources.size()));
    }
}

void mouse_keyboard_catalogue(ma::Resource& resource, const actions::CatalogueInputs& inputs) {
    // The catalogue is read on every call and lives only for it; add_mouse_keyboard_actions sees
    // it as a span.
    const std::vector<input::KeyboardLayoutEntry> catalogue = input::load_xkb_layouts();
    add_mouse_keyboard_actions(resource, inputs.document, inputs.prefs, catalogue);
}

ma::Resource mouse_keyboard_resource(const mirn::collab::Document& document,
                                     const Preferences& prefs,
                                     std::span<const input::KeyboardLayoutEntry> catalogue) {
    ma::Resource resource =
        actions::section_resource(Section::MouseKeyboard, {document, prefs, {}}, nullptr);
    add_mouse_keyboard_actions(resource, document, prefs, catalogue);
    return resource;
}

std::optional<ma::ActionBinding<bool>> mouse_keyboard_switch_binding(const ma::Resource& resource,
                                                                     std::string_view action_id) {
    return ma::ActionBinding<bool>::for_spec(
        resource, action_id,
        actions::converter<bool>([](const bool& on) { return actions::bool_value_args(on); }));
}

std::optional<ma::ActionBinding<double>> mouse_keyboard_number_binding(const ma::Resource& resource,
                                                                       std::string_view action_id) {
    return ma::ActionBinding<double>::for_spec(
        resource, action_id,
        actions::converter<double>([](const double& n) { return actions::number_value_args(n); }));
}

std::optional<ma::ActionBinding<std::string>> mouse_keyboard_text_binding(
    const ma::Resource& resource, std::string_view action_id) {
    const ma::ActionSpec* spec = resource.find_action(action_id);
    if (spec == nullptr) return std::nullopt;
    auto convert = std::make_shared<const std::function<ma::ActionArgs(const std::string&)>>(
        [spec = *spec](const std::string& text) { return actions::param_name_args(spec, text); });
    return ma::ActionBinding<std::string>::for_spec(resource, action_id, std::move(convert));
}

std::optional<ma::ActionBinding<ma::Unit>> keyboard_source_action_binding(
    const ma::Resource& resource, std::string_view source, std::string_view action_id) {
    // Uses the same id source_item gives; a source with no item in this resource yields none.
    const ma::Resource* item = ma::find_resource_in(
        resource, std::string(actions::kInputSourcePrefix) + std::string(source));
    if (item == nullptr) return std::nullopt;
    return ma::ActionBinding<ma::Unit>::unit_for(*item, action_id);
}

}  // namespace settings::panes::mouse_keyboard
