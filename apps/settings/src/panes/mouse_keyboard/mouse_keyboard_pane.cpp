#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "log/log.hpp"
#include "panes/mouse_keyboard/input_operations.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_keys.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_view.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/payload.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/input_prefs.hpp"
#include "preferences/preferences.hpp"
#include "preferences/setting_entries.hpp"
#include "resources/binding_lookup.hpp"

namespace settings::panes::mouse_keyboard {
namespace {

// A text-assistance switch: its key in the control document, the action it is bound to and the
// flag it shows.
struct TextSwitch {
    std::string_view key;
    std::string_view action;
    bool TextAssistance::*flag;
};

constexpr std::array<TextSwitch, 2> kTextSwitches = {{
    {kCheckSpellingKey, kSpellCheckingAction, &TextAssistance::check_spelling},
    {kAutoCorrectKey, kAutoCorrectAction, &TextAssistance::auto_correct},
}};

}  // namespace

MouseKeyboardState load_mouse_keyboard_state() {
    MouseKeyboardState state;
    state.input = load_preferences().input;
    normalise_input_prefs(state.input);
    state.stored = load_text_assistance();
    state.catalogue = input::load_xkb_layouts();
    return state;
}

MouseKeyboardPane::MouseKeyboardPane(MouseKeyboardState state)
    : PreferencePane(Section::MouseKeyboard), state_(std::move(state)), shown_(state_.stored) {
    follow_files(
        preferences_file(),
        [] {
            MouseKeyboardState stored;
            stored.input = load_preferences().input;
            normalise_input_prefs(stored.input);
            stored.stored = load_text_assistance();
            return stored;
        },
        [this](MouseKeyboardState stored) { show_followed(std::move(stored)); });
}

void MouseKeyboardPane::show_followed(MouseKeyboardState stored) {
    if (!(stored.input == state_.input)) {
        state_.input = std::move(stored.input);
        state_changed();
    }
    show_stored(stored.stored);
}

bool MouseKeyboardPane::holds_unsaved_change() const {
    return pressed_[0] || pressed_[1] || shown_running_.has_value();
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    auto pane = std::make_unique<MouseKeyboardPane>(load_mouse_keyboard_state());
    if (inputs.operation_status) pane->set_operation_status(*inputs.operation_status);
    return pane;
}

void MouseKeyboardPane::set_operation_status(mirn::toolkit::LocalState<OperationStatus> status) {
    status_ = std::move(status);
}

std::vector<mirn::actions::Resource> MouseKeyboardPane::resources() const {
    return {text_assistance_resource()};
}

void MouseKeyboardPane::press_answered(std::string_view resource, std::string_view action,
                                       const std::optional<std::string>& refusal) {
    if (resource == kTextAssistanceResource) {
        answers_.emplace_back(std::string(action), refusal);
        return;
    }
    if (refusal || action != kRemoveAction || !resource.starts_with(actions::kInputSourcePrefix)) {
        return;
    }
    // The removed source's Remove went with it. A source that took its place takes the
    // keyboard by itself; else the last source that can still go, or the list to add one.
    const std::size_t count = state_.input.keyboard_layouts.size();
    hand_keyboard_if_lost_to(count > 1 ? source_control_id(count - 1, "remove")
                                       : std::string(kAddSourcePickerId));
    state_changed();
}

void MouseKeyboardPane::sync_state(mirn::toolkit::SyncContext&) {
    mirn::collab::Document& document = this->document();
    if (seed_pending_) {
        seed_pending_ = false;
        for (const TextSwitch& text : kTextSwitches) {
            seed_setting(document, text.key, state_.stored.*text.flag);
        }
    }
    // The presses first: an answer told before the sync may be that of a press the document
    // shows only now.
    for (std::size_t i = 0; i < kTextSwitches.size(); ++i) take_flag(i);
    take_answers();
    const bool waiting = pressed_[0] || pressed_[1];
    if (waiting != shown_waiting_) {
        shown_waiting_ = waiting;
        state_changed();
    }
    // The executor builds the page anew once an input change has ended; while it runs (waiting
    // for another program's lock, say) the page shows it.
    if (std::optional<std::string> running = running_input_change(); running != shown_running_) {
        shown_running_ = std::move(running);
        state_changed();
    }
}

std::optional<std::string> MouseKeyboardPane::running_input_change() const {
    if (!status_) return std::nullopt;
    const OperationStatus status = status_->get();
    const auto* running = std::get_if<operation_status::Running>(&status);
    if (running == nullptr) return std::nullopt;
    for (const std::string_view command :
         {actions::command::kInputOperation, actions::command::kKeyboardSourceOperation}) {
        if (running->key.starts_with(command) && running->key.size() > command.size() &&
            running->key[command.size()] == ':') {
            return running->key;
        }
    }
    return std::nullopt;
}

MouseKeyboardState MouseKeyboardPane::shown_state() const {
    MouseKeyboardState shown = state_;
    if (!shown_running_) return shown;
    const std::size_t colon = shown_running_->find(':');
    const std::string_view command = std::string_view(*shown_running_).substr(0, colon);
    const std::string_view payload = std::string_view(*shown_running_).substr(colon + 1);
    const InputAccess device{[catalogue = state_.catalogue] { return catalogue; }};
    if (command == actions::command::kInputOperation) {
        if (auto operation = actions::parse_operation<actions::InputOperation>(payload)) {
            (void)apply_input_change(*operation, shown.input, device);
        }
    } else if (auto operation =
                   actions::parse_operation<actions::KeyboardSourceOperation>(payload)) {
        (void)apply_keyboard_source_change(*operation, shown.input, device);
    }
    return shown;
}

void MouseKeyboardPane::take_flag(std::size_t index) {
    const TextSwitch& text = kTextSwitches[index];
    mirn::collab::Document& document = this->document();
    // A setting action reaches the document marked once its value is saved.
    const bool saved = is_setting_unapplied(document, text.key);
    const std::optional<bool> change = take_setting_change(document, text.key, shown_.*text.flag);
    if (saved) {
        if (const std::uint8_t held = doc_bool(document, mirn::collab::ObjId::root(), text.key);
            held != kDocAbsent) {
            state_.stored.*text.flag = held == kDocTrue;
        }
    } else if (change) {
        // The person pressed the switch. Its bound action saves the press and answers it; the
        // switch shows it meanwhile. Saved here as well, one press made two saves, and another
        // program taking the lock between them could leave one landed and the other refused.
        pressed_[index] = true;
    }
    if (change) {
        shown_.*text.flag = *change;
        state_changed();
    }
}

void MouseKeyboardPane::take_answers() {
    if (answers_.empty()) return;
    for (const auto& [action, refusal] : std::exchange(answers_, {})) {
        for (std::size_t i = 0; i < kTextSwitches.size(); ++i) {
            if (kTextSwitches[i].action == action) pressed_[i] = false;
        }
        if (refusal) {
            mirn::log::warn("failed to persist text-assistance prefs",
                            {{mirn::log::field::kOp, "text_assistance_save"},
                             {mirn::log::field::kError, *refusal}});
        }
    }
    show_stored();
}

void MouseKeyboardPane::show_stored() { show_stored(load_text_assistance()); }

void MouseKeyboardPane::show_stored(TextAssistance stored) {
    // What the answers left stored, and what another program stored meanwhile; a switch whose
    // press still waits keeps showing it.
    state_.stored = stored;
    mirn::collab::Document& document = this->document();
    for (std::size_t i = 0; i < kTextSwitches.size(); ++i) {
        const TextSwitch& text = kTextSwitches[i];
        if (pressed_[i] || shown_.*text.flag == state_.stored.*text.flag) continue;
        shown_.*text.flag = state_.stored.*text.flag;
        (void)document.put(mirn::collab::ObjId::root(), text.key,
                           mirn::collab::ScalarValue(shown_.*text.flag));
        state_changed();
    }
}

mirn::toolkit::WidgetBox MouseKeyboardPane::view() const {
    return mouse_keyboard_view(shown_state(), document(), shown_waiting_);
}

}  // namespace settings::panes::mouse_keyboard
