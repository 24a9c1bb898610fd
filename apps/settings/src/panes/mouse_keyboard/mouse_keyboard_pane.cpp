#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"

#include <memory>
#include <utility>

#include "log/log.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_keys.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_view.hpp"
#include "preferences/input_prefs.hpp"
#include "preferences/preferences.hpp"
#include "preferences/setting_entries.hpp"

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
    : PreferencePane(Section::MouseKeyboard), state_(std::move(state)) {}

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

void MouseKeyboardPane::sync_state(mirn::toolkit::SyncContext&) {
    saves_.deliver();
    mirn::collab::Document& document = this->document();
    if (seed_pending_) {
        seed_pending_ = false;
        seed_setting(document, kCheckSpellingKey, state_.stored.check_spelling);
        seed_setting(document, kAutoCorrectKey, state_.stored.auto_correct);
    }
    take_flag(kCheckSpellingKey, kCheckSpellingMember, state_.stored.check_spelling);
    take_flag(kAutoCorrectKey, kAutoCorrectMember, state_.stored.auto_correct);
    set_waiting(saves_.pending());
}

void MouseKeyboardPane::take_flag(std::string_view key, std::string_view member, bool& stored) {
    const std::optional<bool> change = take_setting_change(document(), key, stored);
    if (!change) return;
    // The new value counts as stored even when the write fails, so it is not retried.
    // While another program holds the preferences the save waits for them off this thread.
    stored = *change;
    saves_.run([member = std::string(member), on = *change] {
        return save_text_assistance(member, on);
    },
               [](const std::expected<void, std::string>& saved) {
                   if (saved) return;
                   mirn::log::warn("failed to persist text-assistance prefs",
                                   {{mirn::log::field::kOp, "text_assistance_save"},
                                    {mirn::log::field::kError, saved.error()}});
               });
}

mirn::toolkit::WidgetBox MouseKeyboardPane::view() const {
    return mouse_keyboard_view(state_, document());
}

}  // namespace settings::panes::mouse_keyboard
