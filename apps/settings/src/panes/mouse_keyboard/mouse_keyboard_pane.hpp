#pragma once

// Mouse & Keyboard: keyboard, input sources, text assistance, pointer and buttons. Keyboard,
// source and pointer controls are bound to actions whose operations the device-local executor
// applies before it builds the section anew; the text-assistance switches are bound to setting
// actions, which store a press and answer it, and the pane shows what they stored. UI thread
// only.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "operation_state/operation_state.hpp"
#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/preference_pane.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_state.hpp"
#include "toolkit/local_state.hpp"

namespace settings::panes::mouse_keyboard {

class MouseKeyboardPane final : public PreferencePane {
  public:
    explicit MouseKeyboardPane(MouseKeyboardState state);

    // The application's status cell; the pane keeps it and does not read it.
    void set_operation_status(mirn::toolkit::LocalState<OperationStatus> status);

    const MouseKeyboardState& state() const { return state_; }

    std::string_view type_name() const override {
        return "settings::panes::mouse_keyboard::MouseKeyboardPane";
    }
    std::string_view widget_name() const override { return "MouseKeyboardPane"; }
    // The switches of the text-assistance flags, which the page's switches are bound to.
    std::vector<mirn::actions::Resource> resources() const override;
    // A source removed by a press on this section: the keyboard stays on the page. A switch's
    // press answered: the page shows what it stored.
    void press_answered(std::string_view resource, std::string_view action,
                        const std::optional<std::string>& refusal) override;

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;
    // Takes flag `index`'s change from the document: one saved (by a setting action, a press's
    // included) holds at once; a press not yet saved shows while its action runs.
    void take_flag(std::size_t index);
    // The answers of the switches' presses told since the last sync, in order.
    void take_answers();
    // The switches with no press waiting show the flags as stored.
    void show_stored();
    void show_stored(TextAssistance stored);
    // What another program stored: the keyboard and pointer settings, and the switches.
    void show_followed(MouseKeyboardState stored);
    // A switch's press waits for its answer, or an input change of the page's runs.
    bool holds_unsaved_change() const override;
    // The key of the input operation the executor is carrying out for this page; none else.
    std::optional<std::string> running_input_change() const;
    // What the page shows: the state as stored, with the input change that still runs on it,
    // so that a page built anew meanwhile shows the change rather than what it replaces.
    MouseKeyboardState shown_state() const;

    MouseKeyboardState state_;
    // What the switches show: the flags as stored, or the person's presses while they wait.
    TextAssistance shown_;
    // Per switch: a press seen in the document whose action has not answered yet.
    std::array<bool, 2> pressed_{};
    // The switches' actions answered since the last sync, each with its refusal, if any.
    std::vector<std::pair<std::string, std::optional<std::string>>> answers_;
    std::optional<mirn::toolkit::LocalState<OperationStatus>> status_;
    bool seed_pending_ = true;
    // Whether the page says that a change waits for another program.
    bool shown_waiting_ = false;
    // The input operation shown as running, by its key.
    std::optional<std::string> shown_running_;
};

// The pane over the stored state, holding the application's status cell.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::mouse_keyboard
