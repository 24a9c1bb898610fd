#pragma once

// What executor tests stand on: a private home, a host that records what the executor asked.

#include <ostream>
#include <utility>
#include <vector>

#include "executor/device_local_executor.hpp"
#include "panes/bluetooth/bluetooth_access.hpp"
#include "panes/displays/display_access.hpp"
#include "panes/mouse_keyboard/input_access.hpp"
#include "panes/network/network_access.hpp"
#include "panes/power/power_access.hpp"
#include "panes/printers/printer_access.hpp"
#include "panes/sound/sound_access.hpp"
#include "panes/time_date/time_date_access.hpp"
#include "support/private_home.hpp"

namespace settings {

inline void PrintTo(const DeviceLocalOutcome& outcome, std::ostream* out) {
    *out << (outcome.succeeded ? "Succeeded(" : "Failed(") << outcome.message << ")";
}

}  // namespace settings

namespace settings::testing {

// Stands in for the application object: records what the executor asked of it.
class RecordingHost final : public DeviceLocalHost {
  public:
    void select_section(Section section) override { selected.push_back(section); }
    void rebuild_shell() override { ++rebuilds; }

    std::vector<Section> selected;
    int rebuilds = 0;
};

// The executor's accesses with `access` standing in for its pane's live one.
template <class Access>
PaneAccesses standing_in(Access access) {
    PaneAccesses accesses;
    accesses.put(std::move(access));
    return accesses;
}

// The versions of the three cells, to tell whether anything was published.
struct CellVersions {
    std::uint64_t status = 0;
    std::uint64_t requests = 0;
    std::uint64_t mesh = 0;
    std::uint64_t staging = 0;

    static CellVersions of(const DeviceLocalCells& cells) {
        return {cells.status.version(), cells.requests.version(), cells.mesh_requests.version(),
                cells.staging_status.version()};
    }
    bool operator==(const CellVersions&) const = default;
};

}  // namespace settings::testing
