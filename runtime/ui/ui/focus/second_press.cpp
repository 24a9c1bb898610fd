#include "ui/focus/second_press.hpp"

#include <cmath>

#include "ui/focus/focus_order.hpp"

namespace mirn::ui::focus {
namespace {

using mirn::toolkit::Widget;

// The control a click at `point` lands on: the innermost one under it that a press would act on,
// in drawing order, past what a scroll view clips away. Null when the click lands on none.
const Widget* control_at(const Widget& widget, mirn::toolkit::Point point) {
    const Widget* found = takes_tab(widget) && mirn::toolkit::contains(widget.get_rect(), point)
                              ? &widget
                              : nullptr;
    if (auto clip = widget.child_clip_rect(); clip && !mirn::toolkit::contains(*clip, point)) {
        return found;
    }
    widget.children([&](const Widget& child) {
        if (const Widget* inner = control_at(child, point)) found = inner;
        return mirn::toolkit::Walk::Continue;
    });
    return found;
}

bool near(mirn::toolkit::Point a, mirn::toolkit::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y) <= SecondPress::kSamePoint;
}

// Return or Space as a press: without the modifiers that make them a shortcut.
bool presses(const mirn::toolkit::KeyPressed& key) {
    const mirn::toolkit::Modifiers& mods = key.modifiers;
    return (key.key == mirn::toolkit::Key::Enter || key.key == mirn::toolkit::Key::Space) &&
           !mods.control && !mods.alt && !mods.super;
}

// A modifier alone, held on the way to another key, aims at nothing.
bool aims(const mirn::toolkit::KeyPressed& key) {
    return key.key != mirn::toolkit::Key::Other || key.character != 0;
}

}  // namespace

std::optional<SecondPress::Reached> SecondPress::reached(const Widget* widget) {
    if (widget == nullptr) return std::nullopt;
    Reached made{std::nullopt, widget};
    if (auto id = widget->id(); id && !id->empty()) {
        made.id = std::string(*id);
    } else if (auto node = widget->accessibility(); node && node->id && !node->id->empty()) {
        made.id = std::move(node->id);
    }
    // Found again by its id, a control rebuilt at another address is still the one pressed.
    if (made.id) made.widget = nullptr;
    return made;
}

bool SecondPress::within_interval(Clock::time_point now) const {
    return press_ && now >= press_->at && now - press_->at < kInterval;
}

bool SecondPress::strays(const std::optional<Reached>& control, Clock::time_point now) const {
    return control && within_interval(now) && control != press_->control;
}

void SecondPress::note(std::optional<Reached> control, std::optional<mirn::toolkit::Point> point,
                       std::optional<Reached> holder, Clock::time_point now) {
    press_ = Press{std::move(control), point, now, std::move(holder)};
}

bool SecondPress::drops(const mirn::toolkit::Event& event, const Widget& root,
                        const Widget* focused, const Widget* captured, Clock::time_point now) {
    if (const auto* press = std::get_if<mirn::toolkit::PointerPressed>(&event)) {
        swallow_release_ = false;
        return drops_click(*press, root, focused, captured, now);
    }
    if (const auto* release = std::get_if<mirn::toolkit::PointerReleased>(&event)) {
        if (!swallow_release_ || release->button != mirn::toolkit::PointerButton::Primary) {
            return false;
        }
        swallow_release_ = false;
        return true;
    }
    if (const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event)) {
        swallow_key_up_.reset();
        swallow_space_ = false;
        return drops_key(*key, focused, now);
    }
    if (const auto* up = std::get_if<mirn::toolkit::KeyReleased>(&event)) {
        if (swallow_key_up_ != up->key) return false;
        swallow_key_up_.reset();
        return true;
    }
    if (const auto* typed = std::get_if<mirn::toolkit::TextEntered>(&event)) {
        const bool dropped_space = swallow_space_ && typed->text == " ";
        swallow_space_ = false;
        return dropped_space;
    }
    // Scrolled, what stands under the pointer is what the person looks at now.
    if (std::holds_alternative<mirn::toolkit::WheelScrolled>(event)) press_.reset();
    return false;
}

bool SecondPress::drops_click(const mirn::toolkit::PointerPressed& press, const Widget& root,
                              const Widget* focused, const Widget* captured,
                              Clock::time_point now) {
    if (press.button != mirn::toolkit::PointerButton::Primary) return false;
    const std::optional<Reached> control =
        reached(captured != nullptr ? captured : control_at(root, press.position));
    // Where the pressed control went with its press, the second click lands on the page around
    // it, which would take the keyboard from the control it was handed to: it presses nothing.
    const bool lands_where_it_went = !control && within_interval(now) && press_->control;
    if (press_ && press_->point && near(*press_->point, press.position) &&
        (strays(control, now) || lands_where_it_went)) {
        swallow_release_ = true;
        return true;
    }
    // A click focuses what it presses.
    note(control, press.position, control ? control : reached(focused), now);
    return false;
}

bool SecondPress::drops_key(const mirn::toolkit::KeyPressed& key, const Widget* focused,
                            Clock::time_point now) {
    if (!presses(key)) {
        if (aims(key)) press_.reset();
        return false;
    }
    const std::optional<Reached> control = reached(focused);
    if (strays(control, now)) {
        swallow_key_up_ = key.key;
        swallow_space_ = key.key == mirn::toolkit::Key::Space;
        return true;
    }
    // A held key repeats the press it began, from when it began.
    if (!key.repeat) note(control, std::nullopt, control, now);
    return false;
}

void SecondPress::pressed(const Widget& control, Clock::time_point now) {
    const std::optional<Reached> made = reached(&control);
    note(made, std::nullopt, made, now);
}

void SecondPress::keyboard_at(const Widget* holder, Clock::time_point now) {
    if (!press_) return;
    const std::optional<Reached> seen = reached(holder);
    if (seen == press_->holder) return;
    press_->holder = seen;
    // Handed on by the window, the keyboard is where the person has not seen it go yet.
    if (seen && seen != press_->control) press_->at = now;
}

}  // namespace mirn::ui::focus
