#pragma once

// When a pane reads its device again while it is shown: soon after one of its services
// announced a change (ServiceChanges), and, for a pane that has one, once its refresh interval
// has passed since the last reading answered. A read never overlaps the one in flight, and the
// announcements of a busy service (NetworkManager renews signal strengths every few seconds) cost
// at most one read per `kSpacing`. The pane hands `wake_at` to its Pane base, so that an idle
// window turns when the next read is due. UI thread only.
//
//   ReadingSchedule schedule{{"org.freedesktop.UPower"}};
//   ...  // at sync
//   if (auto read = job.poll()) show(*read);
//   if (schedule.due(now, job.is_active())) { start_read(); schedule.started(); }
//   wake_at(schedule.wake_at());

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panes/kit/service_changes.hpp"

namespace settings::panes {

class ReadingSchedule {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kSpacing = std::chrono::milliseconds(500);

    // Follows the services named by their system bus names, and reads every `interval` when
    // one is given.
    explicit ReadingSchedule(std::vector<std::string> bus_names,
                             std::optional<Clock::duration> interval = std::nullopt)
        : changes_(bus_names.empty() ? ServiceChanges() : ServiceChanges(std::move(bus_names))),
          interval_(interval) {}

    // Whether a read should start now; `in_flight` says whether one runs (whoever started it).
    // Takes the services' announcements; a read that was in flight and is no more answered now.
    bool due(Clock::time_point now, bool in_flight) {
        if (changes_.take()) stale_ = true;
        if (in_flight_ && !in_flight) answered_ = now;
        in_flight_ = in_flight;
        if (in_flight || !answered_) return false;
        if (stale_ && now >= *answered_ + kSpacing) return true;
        return interval_ && now >= *answered_ + *interval_;
    }
    // A read started: what it reads covers every announcement before it.
    void started() {
        stale_ = false;
        in_flight_ = true;
    }

    // When the next read is due without a new announcement; none while nothing is due or a read
    // is in flight (its answer wakes the window).
    std::optional<Clock::time_point> wake_at() const {
        if (!answered_ || in_flight_) return std::nullopt;
        if (stale_) return *answered_ + kSpacing;
        if (interval_) return *answered_ + *interval_;
        return std::nullopt;
    }

    // The services' announcements are heard (for tests that change a service right after).
    bool listening() const { return changes_.listening(); }

  private:
    ServiceChanges changes_;
    std::optional<Clock::duration> interval_;
    std::optional<Clock::time_point> answered_;
    bool stale_ = false;
    bool in_flight_ = false;
};

}  // namespace settings::panes
