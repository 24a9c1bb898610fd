#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace mirn::ui::atspi {

// How long after a press the texts that appear are what the press brought, and are told to the
// focused control: a few seconds after the press, and longer while the window still works on
// it (a page waiting for the service it asked), so that a failure that takes a while to come is
// still said; never longer than `kLongest` after the press. UI thread only.
class NoticeWindow {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kAfterPress{3};
    static constexpr std::chrono::seconds kLongest{60};

    // The person pressed a key or a button.
    void press(Clock::time_point now) {
        pressed_ = now;
        open_until_ = now + kAfterPress;
    }
    // A turn ended; `busy`: the window was waiting for work in hand.
    void turn(Clock::time_point now, bool busy) {
        if (!busy || !pressed_ || now >= *pressed_ + kLongest) return;
        open_until_ = std::max(open_until_, std::min(now + kAfterPress, *pressed_ + kLongest));
    }
    bool open(Clock::time_point now) const { return pressed_ && now <= open_until_; }

  private:
    std::optional<Clock::time_point> pressed_;
    Clock::time_point open_until_{};
};

}  // namespace mirn::ui::atspi
