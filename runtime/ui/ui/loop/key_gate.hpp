#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace mirn::ui::loop {

// Keys and text held back while assistive technology decides whether it takes a key: each key
// handed to it waits for its answer, and everything typed after it waits behind it, so the
// window sees input in the order it came. A consumed key is dropped with the text it typed.
// Held text is wiped once delivered or dropped. UI thread only.
class KeyGate {
  public:
    using Clock = std::chrono::steady_clock;
    // How long a key waits for its answer at most; the bridge's own call has the same limit,
    // this one holds should the answer never come.
    static constexpr auto kAnswerLimit = std::chrono::milliseconds(1500);

    // The answer on a ticket: none while awaited, true when a listener consumed the key.
    using Answer = std::function<std::optional<bool>(std::uint64_t ticket)>;

    ~KeyGate();

    bool holding() const { return !held_.empty(); }
    // Holds a copy of a key or text event; `ticket` names the key's question (0: none asked).
    void hold(const SDL_Event& event, std::uint64_t ticket, Clock::time_point now);
    // Hands over, in order, the held events whose turn came: up to the first key still awaiting
    // its answer within the limit. Consumed keys and their text are dropped.
    void release(const Answer& answer, Clock::time_point now,
                 const std::function<void(SDL_Event&)>& deliver);
    // When the first held key's wait ends; none while nothing waits.
    std::optional<Clock::time_point> deadline() const;

  private:
    struct Held {
        SDL_Event event;
        std::uint64_t ticket = 0;
        Clock::time_point since;
    };
    static void wipe(SDL_Event& event);

    std::deque<Held> held_;
    // Text that follows a consumed key press was typed by it.
    bool dropping_text_ = false;
};

}  // namespace mirn::ui::loop
