#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"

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
#include "preferences/input_prefs.hpp"
#include "preferences/preferences.hpp"
#include "preferences/setting_entries.hpp"
#include "resources/binding_lookup.hpp"

namespace settings::panes::mouse_keyboard {

MouseKeyboardState load_mouse_keyboard_state() {
    MouseKeyboardState state;
    state.input = load_preferences().input;
    normalise_input_prefs(state.input);
    state.stored = load_text_assistance();
    state.catalogue = input::load_xkb_layouts();
    return state;
}

MouseKeyboardPane::MouseKeyboardPane(MouseKeyboardState state)
    : PreferencePane(Section::MouseKeyboard), state_(std::move(state)), shown_(state_.stored) {}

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

void MouseKeyboardPane::control_answered(std::string_view resource, std::string_view action,
                                         const std::optional<std::string>& refusal) {
    PreferencePane::control_answered(resource, action, refusal);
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
    saves_.deliver();
    mirn::collab::Document& document = this->document();
    if (seed_pending_) {
        seed_pending_ = false;
        seed_setting(document, kCheckSpellingKey, state_.stored.check_spelling);
        seed_setting(document, kAutoCorrectKey, state_.stored.auto_correct);
    }
    take_flag(kCheckSpellingKey, kCheckSpellingMember, &TextAssistance::check_spelling);
    take_flag(kAutoCorrectKey, kAutoCorrectMember, &TextAssistance::auto_correct);
    set_waiting(saves_.pending());
    if (saves_.pending() != shown_waiting_) {
        shown_waiting_ = saves_.pending();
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

void MouseKeyboardPane::take_flag(std::string_view key, std::string_view member,
                                  bool TextAssistance::*flag) {
    mirn::collab::Document& document = this->document();
    // A setting from outside reaches the document only once it is saved, marked unapplied.
    const bool saved = is_setting_unapplied(document, key);
    const std::optional<bool> change = take_setting_change(document, key, shown_.*flag);
    if (!change) return;
    shown_.*flag = *change;
    if (saved) {
        state_.stored.*flag = *change;
        return;
    }
    // While another program holds the preferences the save waits for them off this thread; the
    // switch shows the change meanwhile and the page says that it waits.
    saves_.run([member = std::string(member),
                on = *change] { return save_text_assistance(member, on); },
               [this, flag, on = *change](const std::expected<void, std::string>& saved) {
                   if (saved) {
                       state_.stored.*flag = on;
                       return;
                   }
                   mirn::log::warn("failed to persist text-assistance prefs",
                                   {{mirn::log::field::kOp, "text_assistance_save"},
                                    {mirn::log::field::kError, saved.error()}});
                   show_stored();
               });
}

void MouseKeyboardPane::show_stored() {
    // Nothing the person changed after the failed save lands later either.
    saves_.withdraw_waiting();
    mirn::collab::Document& document = this->document();
    shown_ = state_.stored;
    (void)document.put(mirn::collab::ObjId::root(), kCheckSpellingKey,
                       mirn::collab::ScalarValue(shown_.check_spelling));
    (void)document.put(mirn::collab::ObjId::root(), kAutoCorrectKey,
                       mirn::collab::ScalarValue(shown_.auto_correct));
    state_changed();
}

mirn::toolkit::WidgetBox MouseKeyboardPane::view() const {
    return mouse_keyboard_view(shown_state(), document(), shown_waiting_);
}

}  // namespace settings::panes::mouse_keyboard
