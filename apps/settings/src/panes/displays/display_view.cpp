#include "panes/displays/display_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

#include "display/display_labels.hpp"
#include "log/log.hpp"
#include "panes/displays/display_answer_place.hpp"
#include "panes/displays/display_catalogue.hpp"
#include "panes/displays/display_texts.hpp"
#include "panes/displays/held_answer.hpp"
#include "panes/displays/revealed_whole.hpp"
#include "panes/displays/told_once_text.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/slider.hpp"
#include "ui/controls/toggle.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/keyboard_landings.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::displays {
namespace {

namespace controls = mirn::ui::controls;
namespace hw = mirn::settings_store::hardware;
namespace labels = settings::display;
namespace phase = hw::transaction_phase;
using labels::DisplayOutput;
using Labels = std::vector<std::string>;

constexpr std::string_view kBrightnessHint =
    "Night Light applies a whole-desktop colour transform. Automatic brightness follows the kernel "
    "ambient-light sensor with smoothing and a deadband.";
constexpr std::string_view kStagedHint =
    "The layout is staged, not active. Applying it starts a 15-second safety test; closing "
    "Settings cannot cancel the automatic restore.";
constexpr std::string_view kCompositorUnsupported =
    "Display support detected; compositor output support unavailable";
constexpr std::string_view kNotSupported = "Not supported by this display";
constexpr double kSliderWidth = 320.0;

// Installs a required binding; one that cannot be made leaves the control without automation,
// and off: a press of it would do nothing and say nothing (the position list of the only
// display, which has no place to offer).
template <class Control, class Binding>
void bind_required(Control& control, std::optional<Binding> binding, std::string_view invariant) {
    if (binding) {
        control.on_action(std::move(*binding));
        return;
    }
    control.set_enabled(false);
    mirn::log::warn(invariant, {{mirn::log::field::kOp, "display_binding"}});
}

// The last failure, said once on the page: under the control it answers, else at the top.
class ProblemSpot {
  public:
    explicit ProblemSpot(const DisplayViewState& state) : state_(state) {}

    // Says the problem after `rows` when it answers the control with this key; whether it did.
    bool say_at(WidgetList& rows, std::string_view key) {
        if (said_ || !state_.problem || state_.problem_place != key) return false;
        said_ = true;
        rows.push_back(answer_text(*state_.problem, state_.new_problem));
        return true;
    }
    // The problem no control of the page took.
    std::optional<std::string> left() const {
        if (said_ || !state_.problem) return std::nullopt;
        return state_.problem;
    }
    // A problem the page says in other words already counts as said.
    void said_elsewhere() { said_ = true; }

  private:
    const DisplayViewState& state_;
    bool said_ = false;
};

template <std::size_t N, class T>
Labels label_texts(const std::array<T, N>& rows) {
    Labels texts;
    for (const T& row : rows) texts.emplace_back(row.label);
    return texts;
}

std::unique_ptr<controls::Toggle> toggle(const controls::ControlDocument& doc, std::string name,
                                         const std::string& key) {
    auto control = std::make_unique<controls::Toggle>(std::move(name), doc.key(key));
    control->with_id(key);
    return control;
}

std::unique_ptr<controls::Dropdown> dropdown(const controls::ControlDocument& doc, Labels options,
                                             const std::string& key, std::string placeholder) {
    auto control = std::make_unique<controls::Dropdown>(std::move(options), doc.key(key));
    control->with_id(key);
    control->with_placeholder(std::move(placeholder));
    return control;
}

std::unique_ptr<controls::Button> button(std::string_view id, std::string_view label,
                                         std::string_view action, std::string_view invariant) {
    auto control = std::make_unique<controls::Button>(std::string(id), std::string(label));
    bind_required(*control, displays_action_binding(action), invariant);
    return control;
}

// Built last: it says the problem no other place on the page took.
WidgetBox displays_card(const DisplayViewState& state, const ProblemSpot& problem) {
    WidgetList rows;
    if (state.notice) rows.push_back(hint_text(*state.notice));
    if (auto left = problem.left()) rows.push_back(answer_text(*left, state.new_problem));
    if (state.connected.empty()) {
        // A notice says why nothing is listed; without one, nothing is attached.
        if (!state.notice) rows.push_back(hint_text("No displays detected on this device."));
        return card("Displays", card_column(std::move(rows)));
    }
    for (std::size_t i = 0; i < state.connected.size(); ++i) {
        const DisplayOutput& output = state.connected[i];
        const auto entry = state.live_config.outputs.find(output.connector);
        const std::string_view status =
            entry != state.live_config.outputs.end()
                ? labels::output_status_label(entry->second.enabled, entry->second.primary)
                : labels::output_status_label(true, i == 0);
        rows.push_back(value_row(output.name, status));
    }
    const bool all_connected = std::ranges::all_of(state.outputs, &DisplayOutput::connected);
    rows.push_back(hint_text(
        all_connected ? "Connect a second display to extend or mirror your screen."
                      : "Connect a display to a free port to extend or mirror your screen."));
    return card("Displays", card_column(std::move(rows)));
}

std::vector<NamedOutput> named(const std::vector<DisplayOutput>& connected) {
    std::vector<NamedOutput> pairs;
    for (const auto& output : connected) {
        pairs.push_back({output.connector, output.name});
    }
    return pairs;
}

// A dropdown bound to its output action; a list the binding refuses (the position list of a
// single display is empty) leaves it unbound, with a warning.
void choice_row(WidgetList& rows, ProblemSpot& problem, const controls::ControlDocument& doc,
                std::string_view label, const DisplayOutput& output, std::string_view field,
                std::string_view action, Labels options, std::string placeholder,
                std::string_view invariant) {
    const std::string key = labels::output_key(output.connector, field);
    auto control = dropdown(doc, options, key, std::move(placeholder));
    bind_required(*control,
                  display_output_choice_binding(action, output.connector, std::move(options)),
                  invariant);
    rows.push_back(labeled_control_row(label, std::move(control)));
    problem.say_at(rows, key);
}

void switch_row(WidgetList& rows, ProblemSpot& problem, const controls::ControlDocument& doc,
                std::string_view label, const DisplayOutput& output, std::string_view field,
                std::string_view invariant) {
    const std::string key = labels::output_key(output.connector, field);
    auto control =
        toggle(doc, "settings.display." + output.connector + "." + std::string(field), key);
    bind_required(*control, display_output_switch_binding(field, output.connector), invariant);
    rows.push_back(labeled_row(label, std::move(control)));
    problem.say_at(rows, key);
}

std::string_view capability_note(const std::optional<std::string>& note, bool advertised) {
    if (note) return *note;
    return advertised ? kCompositorUnsupported : kNotSupported;
}

WidgetBox output_card(const DisplayViewState& state, const controls::ControlDocument& doc,
                      std::size_t index, ProblemSpot& problem) {
    const DisplayOutput& output = state.connected[index];
    hw::OutputConfig entry;
    entry.primary = index == 0;
    entry.position = {static_cast<std::int32_t>(1920 * index), 0};
    if (auto found = state.live_config.outputs.find(output.connector);
        found != state.live_config.outputs.end()) {
        entry = found->second;
    }
    const auto pairs = named(state.connected);
    WidgetList rows;
    switch_row(rows, problem, doc, "Use this display", output, "enabled",
               "output enabled action is part of the resource contract");
    switch_row(rows, problem, doc, "Primary display", output, "primary",
               "primary output action is part of the resource contract");
    choice_row(rows, problem, doc, "Scale", output, "scale", "scale",
               label_texts(labels::kScalePresets), std::string(labels::scale_label(entry.scale)),
               "output scale action is part of the resource contract");
    Labels positions = position_choices(output.connector, pairs);
    positions.erase(positions.begin());  // the page offers places only; "Automatic" is shown
    choice_row(rows, problem, doc, "Position", output, "position", "position", std::move(positions),
               std::string(kAutomaticPositionLabel),
               "output position action is part of the resource contract");
    std::string mirrored(labels::kExtendWorkspaceLabel);
    if (entry.mirror) {
        const auto target =
            std::ranges::find(state.connected, *entry.mirror, &DisplayOutput::connector);
        if (target != state.connected.end()) mirrored = labels::mirror_label(target->name);
    }
    choice_row(rows, problem, doc, "Mirroring", output, "mirror", "mirror",
               mirror_choices(output.connector, pairs), mirrored,
               "output mirror action is part of the resource contract");
    if (output.modes.empty()) {
        rows.push_back(
            value_row("Resolution & refresh rate", "Compositor capability data unavailable"));
    } else {
        Labels modes;
        for (const auto& mode : output.modes) modes.push_back(mode.label());
        const auto shown = entry.mode ? entry.mode : output.current_mode;
        choice_row(rows, problem, doc, "Resolution & refresh rate", output, "mode", "mode",
                   std::move(modes),
                   shown ? shown->label() : std::string(labels::kPreferredModeLabel),
                   "output mode action is part of the resource contract");
    }
    choice_row(rows, problem, doc, "Rotation", output, "transform", "transform",
               label_texts(labels::kOrientationLabels),
               std::string(labels::orientation_label(entry.transform)),
               "output transform action is part of the resource contract");
    if (output.hdr_available) {
        switch_row(rows, problem, doc, "HDR", output, "hdr",
                   "HDR action is part of the resource contract");
    } else {
        rows.push_back(value_row("HDR", capability_note(output.hdr_note, output.hdr_advertised)));
    }
    if (output.vrr_available) {
        switch_row(rows, problem, doc, "Variable refresh rate", output, "vrr",
                   "VRR action is part of the resource contract");
    } else {
        rows.push_back(value_row("Variable refresh rate",
                                 capability_note(output.vrr_note, output.vrr_advertised)));
    }
    if (output.profile_ids.empty()) {
        rows.push_back(
            value_row("Colour profile", "System default · no valid ICC profiles detected"));
    } else {
        Labels profiles{std::string(labels::kSystemDefaultProfileLabel)};
        for (const auto& id : output.profile_ids) {
            if (auto name = output.profile_names.find(id); name != output.profile_names.end()) {
                profiles.push_back(labels::color_profile_label(id, name->second));
            }
        }
        std::string shown(labels::kSystemDefaultProfileLabel);
        if (entry.color_profile) {
            if (auto name = output.profile_names.find(*entry.color_profile);
                name != output.profile_names.end()) {
                shown = labels::color_profile_label(name->first, name->second);
            }
        }
        choice_row(rows, problem, doc, "Colour profile", output, "color_profile", "color-profile",
                   std::move(profiles), shown,
                   "colour profile action is part of the resource contract");
    }
    // Every display's card has the same switches and lists: each says whose.
    return item_card(output.name, card_column(std::move(rows)));
}

WidgetBox apply_button(std::string_view label) {
    return button(kApplyButton, label, "apply", "display apply action is published");
}

WidgetBox discard_button() {
    return button("settings.display.discard", "Discard", "discard",
                  "display discard action is published");
}

std::string keep_question(std::uint64_t seconds) {
    return fmt::format(
        "Every display should be visible. Restoring the previous layout in {} seconds unless you "
        "keep this one.",
        seconds);
}

WidgetBox transaction_card(const DisplayViewState& state, ProblemSpot& problem) {
    const auto& transaction = state.transaction;
    const std::uint8_t current = transaction ? transaction->phase : phase::kKept;
    WidgetList rows;
    // What the card's buttons were answered: under them.
    auto titled = [&](std::string_view title) {
        problem.say_at(rows, kTransactionPlace);
        return card(title, card_column(std::move(rows)));
    };
    if (current == phase::kAwaitingKeep) {
        // The count goes on on the screen; a screen reader hears the question as it was asked,
        // once, while the person listens for Keep.
        rows.push_back(std::make_unique<ToldOnceText>(hint_text(keep_question(state.seconds_left)),
                                                      keep_question(state.keep_seconds_told)));
        // The countdown is a question the Apply asked: the keyboard waits on Keep, so that a
        // person who cannot see the layout hears how to keep it before it reverts.
        rows.push_back(labeled_row("Everything looks correct",
                                   way_back(button("settings.display.keep", "Keep", "confirm",
                                                   "display confirm action is published"))));
        WidgetBox revert = labeled_row("Something is wrong",
                                       button("settings.display.revert", "Revert now", "revert",
                                              "display revert action is published"));
        // Both answers must be seen before the deadline, wherever the page was scrolled: Keep
        // takes the keyboard where Apply was pressed, and the row under it comes into view with
        // no more scrolling than it needs, so that Keep stays under the pointer that pressed
        // Apply (the whole card brought in moved it away from a press at the window's foot).
        if (state.reveal_keep) revert = std::make_unique<RevealedWhole>(std::move(revert));
        rows.push_back(std::move(revert));
        return titled("Keep this display configuration?");
    }
    if (current == phase::kRequested || current == phase::kApplying || current == phase::kCommitting) {
        // Apply went with its press: what it is doing now stands in its place, and holds the
        // keyboard there until Keep takes it.
        rows.push_back(std::make_unique<HeldAnswer>(
            std::string(kTransactionAnswer),
            transaction->message.value_or(
                "The compositor is validating and applying the output plan…"),
            false));
        return titled("Applying display configuration");
    }
    // A refusal is news while the layout it refused (or one mended from it) is staged: once that
    // is discarded or replaced by a kept one there is nothing left to try again.
    if (current == phase::kRejected && state.refusal_staged) {
        const std::string reason =
            transaction->message.value_or("The compositor rejected this output plan.");
        // The refusal is Apply's answer, told as news; said once, not again at the card's foot.
        WidgetList refusal;
        const bool answered = state.problem && state.problem->find(reason) != std::string::npos;
        const bool told = answered && problem.say_at(refusal, kTransactionPlace);
        if (!told) refusal.push_back(hint_text(reason));
        if (answered) problem.said_elsewhere();
        // Try again takes Apply's place, and the refusal reads under it, where Apply was pressed:
        // over it, it would stand far from a press with room under it. Only at the window's foot,
        // where under it would be out of sight, does it stand over it.
        WidgetBox try_again =
            labeled_row("Test the newly edited layout", apply_button("Try again"));
        if (!state.refusal_over_try_again) rows.push_back(std::move(try_again));
        for (WidgetBox& line : refusal) rows.push_back(std::move(line));
        if (state.refusal_over_try_again) rows.push_back(std::move(try_again));
        rows.push_back(labeled_row("Return to the current layout", discard_button()));
        return titled("Display change was not applied");
    }
    if (state.staged) {
        rows.push_back(hint_text(kStagedHint));
        rows.push_back(labeled_row("Test staged layout", apply_button("Apply")));
        rows.push_back(labeled_row("Return to the current layout", discard_button()));
        return titled("Apply display changes");
    }
    rows.push_back(hint_text("No unapplied display changes."));
    // Where the buttons of the card were, the first of them in the same row: what their press
    // came to is read where it was pressed.
    if (state.transaction_note) {
        rows.push_back(std::make_unique<HeldAnswer>(std::string(kTransactionAnswer),
                                                    *state.transaction_note,
                                                    state.new_transaction_note));
    }
    return titled("Display configuration");
}

WidgetBox brightness_card(const DisplayViewState& state, const controls::ControlDocument& doc,
                          ProblemSpot& problem) {
    WidgetList rows;
    const std::string brightness_key(display_key::kBrightness);
    if (state.brightness_failure) {
        // A slider would show a level nobody read and offer changes the device cannot take.
        rows.push_back(value_row("Brightness", "Unavailable"));
        rows.push_back(
            hint_text(fmt::format("Brightness could not be read: {}.", *state.brightness_failure)));
    } else {
        auto slider = std::make_unique<controls::Slider>("settings.display.brightness",
                                                         controls::SliderRange{0.0, 1.0, 0.0},
                                                         doc.key(brightness_key));
        slider->with_id(brightness_key);
        bind_required(*slider, brightness_binding("brightness"),
                      "brightness is part of the static resource contract");
        // A track of its own width, so that the label beside it keeps its room.
        rows.push_back(labeled_row("Brightness", fixed_width_box(std::move(slider), kSliderWidth)));
    }
    problem.say_at(rows, display_key::kBrightness);
    if (state.has_ambient_light_sensor) {
        auto automatic = toggle(doc, "settings.display.auto_brightness",
                                std::string(display_key::kAutoBrightness));
        bind_required(*automatic, display_switch_binding("auto_brightness"),
                      "automatic brightness is part of the static resource contract");
        rows.push_back(labeled_row("Automatic brightness", std::move(automatic)));
    } else {
        rows.push_back(value_row("Automatic brightness", "No ambient-light sensor detected"));
    }
    problem.say_at(rows, display_key::kAutoBrightness);
    auto night = toggle(doc, "settings.display.night_light", std::string(display_key::kNightLight));
    bind_required(*night, display_switch_binding("night_light"),
                  "Night Light is part of the static resource contract");
    rows.push_back(labeled_row("Night light", std::move(night)));
    problem.say_at(rows, display_key::kNightLight);
    auto warmth =
        dropdown(doc, label_texts(labels::kWarmthPresets), std::string(display_key::kWarmth),
                 std::string(labels::warmth_label(state.loaded_prefs.night_light_temperature)));
    bind_required(*warmth, night_light_warmth_binding("night_light_temperature"),
                  "Night Light warmth is part of the static resource contract");
    rows.push_back(labeled_control_row("Night light warmth", std::move(warmth)));
    problem.say_at(rows, display_key::kWarmth);
    rows.push_back(hint_text(kBrightnessHint));
    return card("Brightness", card_column(std::move(rows)));
}

}  // namespace

mirn::toolkit::WidgetBox display_view(const DisplayViewState& state) {
    const controls::ControlDocument doc(state.document);
    ProblemSpot problem(state);
    WidgetList below;
    for (std::size_t i = 0; i < state.connected.size(); ++i) {
        below.push_back(output_card(state, doc, i, problem));
    }
    below.push_back(transaction_card(state, problem));
    below.push_back(brightness_card(state, doc, problem));
    WidgetList cards;
    cards.push_back(displays_card(state, problem));
    for (WidgetBox& card : below) cards.push_back(std::move(card));
    return page_column(std::move(cards));
}

}  // namespace settings::panes::displays
