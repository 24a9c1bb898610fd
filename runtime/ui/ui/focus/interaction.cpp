/*
 * Routes each input event to a widget and keeps focus, hover and pointer capture in step with it.
 * dispatch sorts events into pointer, keyboard and other: pointer events go to the capturing
 * widget if any, otherwise the root, and keyboard events go to the focused widget, then the root.
 * What neither consumes falls to Tab traversal and Space or Enter activation. Capture is read
 * again after every event, since handling may start or end a drag.
 */
#include "ui/focus/interaction.hpp"

namespace mirn::ui::focus {
namespace {

bool is_pointer(const mirn::toolkit::Event& event) {
    return std::holds_alternative<mirn::toolkit::PointerMoved>(event) ||
           std::holds_alternative<mirn::toolkit::PointerPressed>(event) ||
           std::holds_alternative<mirn::toolkit::PointerReleased>(event) ||
           std::holds_alternative<mirn::toolkit::WheelScrolled>(event);
}

bool is_keyboard(const mirn::toolkit::Event& event) {
    return std::holds_alternative<mirn::toolkit::KeyPressed>(event) ||
           std::holds_alternative<mirn::toolkit::KeyReleased>(event) ||
           std::holds_alternative<mirn::toolkit::TextEntered>(event) ||
           std::holds_alternative<mirn::toolkit::TextComposing>(event);
}

}  // namespace

mirn::toolkit::EventFlow Interaction::dispatch(mirn::toolkit::Widget& root,
                                               const mirn::toolkit::Event& event,
                                               mirn::toolkit::EventContext& context,
                                               Clock::time_point now) {
    // An event dropped here is reported consumed and reaches no widget, and hover and focus state
    // stay as they were.
    if (second_press_.drops(event, root, focus_.focused(), capture_.target(), now)) {
        return mirn::toolkit::EventFlow::Consumed;
    }
    mirn::toolkit::EventFlow flow = mirn::toolkit::EventFlow::Ignored;
    if (std::holds_alternative<mirn::toolkit::PointerPressed>(event) ||
        std::holds_alternative<mirn::toolkit::KeyPressed>(event)) {
        // Any press, pointer or key, ends a pending focus return before it is handled, so a
        // control rebuilt afterwards does not take the keyboard back.
        focus_.forget_pending();
    }
    if (is_pointer(event)) {
        flow = route_pointer(root, event, context, now);
    } else if (is_keyboard(event)) {
        // A key hides the tooltip; the redraw erases it.
        if (hover_.dismiss()) context.request_redraw();
        flow = route_keys(root, event, context);
    } else {
        if (std::holds_alternative<mirn::toolkit::PointerLeft>(event) && hover_.left()) {
            context.request_redraw();
        }
        // Events that are neither pointer nor keyboard go straight to the root.
        flow = root.handle_event(event, context);
    }
    // Whoever holds the pointer now (a press may have started a drag or opened a list, a
    // release or a key may have ended one).
    capture_.refresh(root);
    return flow;
}

mirn::toolkit::EventFlow Interaction::route_pointer(mirn::toolkit::Widget& root,
                                                    const mirn::toolkit::Event& event,
                                                    mirn::toolkit::EventContext& context,
                                                    Clock::time_point now) {
    if (const auto* moved = std::get_if<mirn::toolkit::PointerMoved>(&event)) {
        if (hover_.moved(root, moved->position, now)) context.request_redraw();
    } else if (std::holds_alternative<mirn::toolkit::PointerPressed>(event)) {
        if (hover_.dismiss()) context.request_redraw();
    }
    // Refreshed before delivery as well, so the holder is current for this very event.
    capture_.refresh(root);
    // The capturing widget gets the event wherever the pointer is; hover was still worked out from
    // the root.
    if (mirn::toolkit::Widget* holder = capture_.target())
        return holder->handle_event(event, context);
    return root.handle_event(event, context);
}

mirn::toolkit::EventFlow Interaction::route_keys(mirn::toolkit::Widget& root,
                                                 const mirn::toolkit::Event& event,
                                                 mirn::toolkit::EventContext& context) {
    mirn::toolkit::EventFlow flow = mirn::toolkit::EventFlow::Ignored;
    if (mirn::toolkit::Widget* focused = focus_.focused())
        flow = focused->handle_event(event, context);
    // The root sees a key only when the focused widget ignored it, or when nothing is focused.
    if (flow == mirn::toolkit::EventFlow::Ignored) flow = root.handle_event(event, context);
    if (flow == mirn::toolkit::EventFlow::Consumed) return flow;

    const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event);
    if (key == nullptr) return flow;
    const mirn::toolkit::Modifiers& mods = key->modifiers;
    // Shift is left out here so it can pick the Tab direction; Space and Enter rule it out
    // separately.
    const bool plain = !mods.control && !mods.alt && !mods.super;
    if (key->key == mirn::toolkit::Key::Tab && plain) {
        if (focus_.advance(root, mods.shift)) {
            // The reveal may have scrolled, and focus rings moved.
            context.request_layout();
            context.request_redraw();
        }
        // Plain Tab is consumed even when there was no stop to move to.
        return mirn::toolkit::EventFlow::Consumed;
    }
    if ((key->key == mirn::toolkit::Key::Space || key->key == mirn::toolkit::Key::Enter) && plain &&
        !mods.shift && !key->repeat) {
        if (focus_.activate()) {
            context.request_redraw();
            return mirn::toolkit::EventFlow::Consumed;
        }
    }
    // When activation did nothing, the flow from the widgets is returned unchanged.
    return flow;
}

bool Interaction::forget_missing(mirn::toolkit::Widget& root) {
    capture_.forget_missing(root);
    return focus_.forget_missing(root);
}

std::optional<mirn::toolkit::CursorCode> Interaction::cursor() const {
    // The widget holding the pointer keeps its shape while the pointer strays.
    return hover_.cursor();
}

TextInputRequest Interaction::text_input() const {
    const mirn::toolkit::Widget* focused = focus_.focused();
    if (focused == nullptr) return {};
    return {focused->accepts_text_input(), focused->ime_cursor_rect()};
}

}  // namespace mirn::ui::focus
