#pragma once

// A pane's ear on the services it shows: an announcement that changes what the pane shows, and
// the service starting or stopping, marks the parts of the pane's reading it touches stale and
// wakes the window, so the pane reads those parts again at its next sync without anyone touching
// the window. Which announcements matter, and to which parts, the pane says (`ReadingInterest`);
// the rest (a signal strength the page does not show, a mock's log of the calls the reading
// itself made) neither wakes the window nor costs a read. The announcements are heard on a
// thread of the watch's own; the pane only asks `take` at sync. On the simulated device there is
// no service to hear and nothing is started. UI thread only.
//
//   ServiceChanges changes{{"org.freedesktop.UPower"}, battery_interest};
//   ...  // at sync
//   if (ReadingParts parts = changes.take()) start_reading(parts);

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os_actions/service_watch.hpp"
#include "toolkit/wake_handle.hpp"

namespace settings::panes {

// The parts of a pane's reading, one bit each, as the pane names them.
using ReadingParts = std::uint32_t;
inline constexpr ReadingParts kWholeReading = ~ReadingParts{0};

// The parts of the reading an announcement makes stale; none when it changes nothing shown.
// Called on the watch's thread: it must only look at the signal.
using ReadingInterest = std::function<ReadingParts(const mirn::os_actions::ServiceSignal&)>;

// The interest of a pane that shows one reading of a service that speaks the standard way: its
// properties changing, objects added or removed, the service starting or stopping. Nothing else
// it sends counts.
ReadingParts standard_changes(const mirn::os_actions::ServiceSignal& signal);

class ServiceChanges {
  public:
    // Follows nothing: `take` never answers a part.
    ServiceChanges() = default;
    explicit ServiceChanges(std::vector<std::string> bus_names,
                            ReadingInterest interest = standard_changes,
                            mirn::toolkit::WakeHandle wake = mirn::toolkit::WakeHandle::create());

    // The parts announced stale since the last call; none when nothing was.
    ReadingParts take() { return stale_ ? stale_->exchange(0) : 0; }
    // The watch is listening (always false on the simulated device).
    bool listening() const { return watch_ && watch_->listening(); }

  private:
    std::shared_ptr<std::atomic<ReadingParts>> stale_;
    std::unique_ptr<mirn::os_actions::ServiceWatch> watch_;
};

}  // namespace settings::panes
