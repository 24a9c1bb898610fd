#pragma once

// What the Time & Date section knows about time zones before anything is drawn: the device's
// zone, the zones the time service accepts, and the zones tzdata places on the map.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "os_actions/error.hpp"
#include "os_actions/time/time.hpp"

namespace settings::panes::time_date {

inline constexpr std::string_view kFallbackZone = "Europe/Amsterdam";

// One zone of the map table. Angles are micro-degrees, north and east positive.
struct ZoneRecord {
    std::string name;
    std::string region;  // before the first "/", "_" read as spaces
    std::string city;    // after it, "_" read as spaces and deeper "/" as " · "
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    friend bool operator==(const ZoneRecord&, const ZoneRecord&) = default;
};

// Where the machine's own zone facts are read; tests point them at fixtures.
struct ZoneFiles {
    std::filesystem::path timezone_file = "/etc/timezone";
    std::filesystem::path localtime_link = "/etc/localtime";
    std::filesystem::path zoneinfo_dir = mirn::os_actions::time::kDefaultZoneinfoDir;
};

// The zone the service reports (as it is, even empty), else the machine's own setting; none when
// neither tells.
std::optional<std::string> read_time_zone(const mirn::os_actions::time::TimeSyncStatus& status,
                                          const ZoneFiles& files = {});

// The zone the service reports (as it is, even empty), else the machine's own setting, else
// the fallback zone.
std::string current_time_zone(const mirn::os_actions::time::TimeSyncStatus& status,
                              const ZoneFiles& files = {});

// Whether NTP is on: the status's word, else what `read_ntp` answers (asked only when the status
// does not tell); none when neither tells.
std::optional<bool> read_automatic_time(
    const mirn::os_actions::time::TimeSyncStatus& status,
    const std::function<std::expected<bool, mirn::os_actions::Error>()>& read_ntp);

// Automatic time shows on unless NTP is known to be off; `read_ntp` is asked only when the
// status does not tell.
bool automatic_time_flag(
    const mirn::os_actions::time::TimeSyncStatus& status,
    const std::function<std::expected<bool, mirn::os_actions::Error>()>& read_ntp);

// The service's zones in its order; a current zone it does not list is added and the whole list
// is then sorted byte-wise.
std::vector<std::string> zone_list(std::vector<std::string> listed, const std::string& current);

using ZoneNameSet = std::unordered_set<std::string>;

// The zones of `available` that zone1970.tab (else zone.tab) in `zoneinfo_dir` places, west to
// east, north first, then by name; empty when neither table can be read.
std::vector<ZoneRecord> load_zone_table(const std::vector<std::string>& available,
                                        const std::filesystem::path& zoneinfo_dir);

// One table line (codes, ISO 6709 coordinates, name, ...); none for a malformed line, a zone not
// available, one already taken, or one without "/". The name is taken before its coordinates
// are checked.
std::optional<ZoneRecord> parse_zone_line(std::string_view line, const ZoneNameSet& available,
                                          ZoneNameSet& taken);

// Signed degrees of one ISO 6709 part: ±DDMM[SS] for a latitude, ±DDDMM[SS] for a longitude.
std::optional<double> parse_coordinate(std::string_view text, bool latitude);

}  // namespace settings::panes::time_date
