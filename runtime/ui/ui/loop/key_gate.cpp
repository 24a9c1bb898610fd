/*
 * Queues copies of key and text events in arrival order behind keys awaiting an answer. Release
 * walks the queue from the front and stops at the first unanswered key still within its limit. It
 * delivers the rest and drops consumed keys with their text, wiping each copy's text once it
 * leaves.
 */
#include "ui/loop/key_gate.hpp"

#include <cstring>

namespace mirn::ui::loop {

KeyGate::~KeyGate() {
    for (Held& held : held_) wipe(held.event);
}

void KeyGate::wipe(SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) explicit_bzero(event.text.text, sizeof event.text.text);
    if (event.type == SDL_TEXTEDITING) explicit_bzero(event.edit.text, sizeof event.edit.text);
}

void KeyGate::hold(const SDL_Event& event, std::uint64_t ticket, Clock::time_point now) {
    held_.push_back(Held{event, ticket, now});
}

void KeyGate::release(const Answer& answer, Clock::time_point now,
                      const std::function<void(SDL_Event&)>& deliver) {
    while (!held_.empty()) {
        Held& first = held_.front();
        bool consumed = false;
        if (first.ticket != 0) {
            std::optional<bool> said = answer(first.ticket);
            // Past the limit an unanswered key counts as not consumed, so a lost answer cannot
            // block input for good.
            if (!said && now - first.since < kAnswerLimit) return;
            consumed = said.value_or(false);
        }
        SDL_Event event = first.event;
        wipe(first.event);
        held_.pop_front();
        const bool text = event.type == SDL_TEXTINPUT || event.type == SDL_TEXTEDITING;
        // Each key press resets the rule: text after a consumed press is dropped until a press
        // passes.
        if (event.type == SDL_KEYDOWN) dropping_text_ = consumed;
        if (consumed || (text && dropping_text_)) {
            wipe(event);
            continue;
        }
        deliver(event);
        wipe(event);
    }
}

std::optional<KeyGate::Clock::time_point> KeyGate::deadline() const {
    // Keys without a ticket never wait, so the first asked key sets when release must run again.
    for (const Held& held : held_) {
        if (held.ticket != 0) return held.since + kAnswerLimit;
    }
    return std::nullopt;
}

}  // namespace mirn::ui::loop
