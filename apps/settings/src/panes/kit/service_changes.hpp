#pragma once

// A pane's ear on the services it shows: any change a service announces on the system bus, and
// the service starting or stopping, marks the pane's reading stale and wakes the window, so the
// pane reads again at its next sync without anyone touching the window. The announcements are
// heard on a thread of the watch's own; the pane only asks `take` at sync. On the simulated
// device there is no service to hear and nothing is started. UI thread only.
//
//   ServiceChanges changes{{"org.freedesktop.UPower"}};
//   ...  // at sync
//   if (changes.take()) start_reading();

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "os_actions/service_watch.hpp"
#include "toolkit/wake_handle.hpp"

namespace settings::panes {

class ServiceChanges {
  public:
    // Follows nothing: `take` never answers true.
    ServiceChanges() = default;
    explicit ServiceChanges(std::vector<std::string> bus_names,
                            mirn::toolkit::WakeHandle wake = mirn::toolkit::WakeHandle::create());

    // True once after a service announced a change since the last call.
    bool take() { return changed_ && changed_->exchange(false); }
    // The watch is listening (always false on the simulated device).
    bool listening() const { return watch_ && watch_->listening(); }

  private:
    std::shared_ptr<std::atomic<bool>> changed_;
    std::unique_ptr<mirn::os_actions::ServiceWatch> watch_;
};

}  // namespace settings::panes
