#pragma once

// When a pane reads its device again while it is shown, and which parts of it: soon after one
// of its services announced a change to what the pane shows (ServiceChanges), the parts that
// change touched, and, for a pane that has one, the whole reading once its refresh interval has
// passed since the last reading answered. A read never overlaps the one in flight, and the
// announcements of a busy service (NetworkManager renews signal strengths every few seconds) cost
// at most one read per `kSpacing`. The pane hands `wake_at` to its Pane base, so that an idle
// window turns when the next read is due. UI thread only.
//
//   ReadingSchedule schedule{{"org.freedesktop.UPower"}};
//   ...  // at sync
//   if (auto read = job.poll()) show(*read);
//   if (ReadingParts parts = schedule.due(now, job.is_active())) {
//       start_read(parts);
//       schedule.started(parts);
//   }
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

    // Follows the services named by their system bus names, for the announcements `interest`
    // says matter, and reads every `interval` when one is given.
    explicit ReadingSchedule(std::vector<std::string> bus_names,
                             std::optional<Clock::duration> interval = std::nullopt,
                             ReadingInterest interest = standard_changes)
        : changes_(bus_names.empty() ? ServiceChanges()
                                     : ServiceChanges(std::move(bus_names), std::move(interest))),
          interval_(interval) {}

    // The parts a read should take now, none when no read is due; `in_flight` says whether one
    // runs (whoever started it). Takes the services' announcements; a read that was in flight and
    // is no more answered now.
    ReadingParts due(Clock::time_point now, bool in_flight) {
        stale_ |= changes_.take();
        // The watch starts listening on a thread of its own while the first reading runs: a
        // change the service made between that reading and the watch's start was announced to
        // nobody. A reading started before the watch listened is followed by a whole one.
        if (!heard_since_start_ && changes_.listening()) {
            heard_since_start_ = true;
            if (read_unheard_) stale_ = kWholeReading;
        }
        if (in_flight_ && !in_flight) answered_ = now;
        in_flight_ = in_flight;
        if (in_flight || !answered_) return 0;
        if (interval_ && now >= *answered_ + *interval_) return kWholeReading;
        if (stale_ != 0 && now >= *answered_ + kSpacing) return stale_;
        return 0;
    }
    // A read of `parts` started: what it reads covers every announcement about them before it.
    void started(ReadingParts parts = kWholeReading) {
        stale_ &= ~parts;
        in_flight_ = true;
        if (!heard_since_start_ && !changes_.listening()) read_unheard_ = true;
    }

    // When the next read is due without a new announcement; none while nothing is due or a read
    // is in flight (its answer wakes the window).
    std::optional<Clock::time_point> wake_at() const {
        if (!answered_ || in_flight_) return std::nullopt;
        if (stale_ != 0) return *answered_ + kSpacing;
        if (interval_) return *answered_ + *interval_;
        return std::nullopt;
    }

    // The services' announcements are heard (for tests that change a service right after).
    bool listening() const { return changes_.listening(); }

  private:
    ServiceChanges changes_;
    std::optional<Clock::duration> interval_;
    std::optional<Clock::time_point> answered_;
    ReadingParts stale_ = 0;
    bool in_flight_ = false;
    // Whether the watch has listened since the schedule began, and whether a reading started
    // before it did.
    bool heard_since_start_ = false;
    bool read_unheard_ = false;
};

}  // namespace settings::panes
