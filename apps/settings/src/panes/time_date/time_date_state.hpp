#pragma once

// What the Time & Date page shows, read from the time service, the preferences document and
// tzdata in one go, away from the UI thread.

#include <optional>
#include <string>
#include <vector>

#include "os_actions/time/time.hpp"
#include "panes/time_date/zone_data.hpp"

namespace settings::panes::time_date {

inline constexpr std::string_view kNoClockText = "—";

struct TimeDateState {
    std::string zone;
    std::vector<std::string> zones;
    std::vector<ZoneRecord> table;
    mirn::os_actions::time::TimeSyncStatus status;
    // Why the time service could not be read ("timedated is not running on this system"); the
    // rest of the page then shows what the machine's own files tell.
    std::optional<std::string> service_failure;
    bool automatic = true;
    // Whether NTP's state was read; until it is, the switch is not offered, since its "on" is
    // nobody's answer.
    bool automatic_known = false;
    // Whether the service or the machine's files told the zone; until one does, `zone` is the
    // fallback and the zone controls are not offered.
    bool zone_known = false;
    bool h24 = true;
};

// The clock as the page shows it: "—" for a call that failed.
struct ClockTexts {
    std::string time;
    std::string date;
    friend bool operator==(const ClockTexts&, const ClockTexts&) = default;
};

TimeDateState read_time_date_state(const ZoneFiles& files);
ClockTexts read_clock_texts(bool h24);

// The synchronisation row's text.
std::string_view synchronization_text(const mirn::os_actions::time::TimeSyncStatus& status,
                                      bool automatic);

}  // namespace settings::panes::time_date
