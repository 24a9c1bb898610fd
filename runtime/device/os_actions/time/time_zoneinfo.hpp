#pragma once

// For the implementation files of os_actions only: what both time backends read from the
// machine's installed tzdata, whichever of them says which zone is in use.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "os_actions/error.hpp"

namespace mirn::os_actions::time::zoneinfo {

// The zone names of `zoneinfo_dir`/zone1970.tab, else of zone.tab, plus "UTC"; sorted, each once.
std::expected<std::vector<std::string>, Error> zone_names(
    const std::filesystem::path& zoneinfo_dir);

// The current date and time of day in `zone`, as now_date and now_clock give them.
std::expected<std::string, Error> date_text(const std::string& zone);
std::expected<std::string, Error> clock_text(const std::string& zone, bool h24);

}  // namespace mirn::os_actions::time::zoneinfo
