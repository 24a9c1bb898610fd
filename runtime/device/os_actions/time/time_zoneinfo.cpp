/*
 * Reads installed tzdata straight from its files: zone names from zone1970.tab or zone.tab, and a
 * zone's offset from UTC by parsing its TZif file. utc_offset feeds local_now, which shifts the
 * current instant by that offset and breaks it into parts with gmtime_r. date_text and clock_text
 * format those parts in English, so the process's TZ setting and the C library's local time play
 * no part.
 */
#include "os_actions/time/time_zoneinfo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <sstream>

#include "atomic_file/safe_read.hpp"
#include "os_actions/time/time.hpp"
#include "sim_device/system_facts.hpp"

namespace mirn::os_actions::time {
namespace {

std::unexpected<Error> zone_failure(ErrorKind kind, std::string text) {
    return std::unexpected(Error{kind, std::move(text)});
}

// Takes the third tab-separated column of each line, ending at the next tab or a carriage return.
// For example, "FR\t+4852+00220\tEurope/Paris" gives "Europe/Paris". Comment lines and lines with
// fewer than two tabs are skipped. When no later tab is found, substr takes the rest of the line.
std::vector<std::string> table_zone_names(const std::string& table) {
    std::vector<std::string> names;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line.front() == '#') continue;
        const auto first = line.find('\t');
        const auto second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos) continue;
        const auto end = line.find_first_of("\t\r", second + 1);
        std::string name = line.substr(second + 1, end - second - 1);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

// A zone name becomes a path below the zoneinfo folder, so only tzdata's own spelling passes.
bool plausible_zone_name(const std::string& zone) {
    // A leading '/' would make zoneinfo_dir / zone an absolute path that replaces the folder, and
    // ".." would climb out of it.
    if (zone.empty() || zone.front() == '/' || zone.find("..") != std::string::npos) return false;
    return std::all_of(zone.begin(), zone.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '/' || c == '_' || c == '-' || c == '+';
    });
}

// Reads `width` bytes, most significant first. A 4-byte value is sign-extended from 32 bits, so
// negative offsets and pre-1970 times come out negative. The caller must make sure at + width lies
// within `bytes`.
std::int64_t big_endian(const std::string& bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    if (width == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::int64_t>(value);
}

// Adding the offset to the UTC seconds and breaking the sum down as UTC gives the zone's
// wall-clock parts. For example, 3600 at 12:00 UTC gives tm_hour 13.
std::expected<std::tm, Error> local_now(const std::string& zone) {
    const auto now = std::chrono::system_clock::now();
    auto offset = utc_offset(zone, now);
    if (!offset) return std::unexpected(offset.error());
    const std::time_t shifted = std::chrono::system_clock::to_time_t(now) + offset->count();
    std::tm parts{};
    gmtime_r(&shifted, &parts);
    return parts;
}

constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};

}  // namespace

std::optional<std::string> system_timezone(const std::filesystem::path& timezone_file,
                                           const std::filesystem::path& localtime_link) {
    return mirn::sim_device::system_timezone(timezone_file, localtime_link);
}

std::expected<std::chrono::seconds, Error> utc_offset(const std::string& zone,
                                                      std::chrono::system_clock::time_point when,
                                                      const std::filesystem::path& zoneinfo_dir) {
    const auto unreadable = [&] {
        return zone_failure(ErrorKind::Unavailable,
                            "time-zone data for " + zone + " could not be read");
    };
    if (!plausible_zone_name(zone)) return unreadable();
    const auto data = mirn::atomic_file::read_document_or_none(zoneinfo_dir / zone);
    // The header is 44 bytes: "TZif", a version byte at 4, then six 4-byte counts starting at byte
    // 20.
    constexpr std::size_t kHeader = 44;
    if (!data || data->size() < kHeader || data->compare(0, 4, "TZif") != 0) return unreadable();
    const auto counts = [&](std::size_t base) {
        std::array<std::int64_t, 6> c{};
        for (std::size_t i = 0; i < 6; ++i) c[i] = big_endian(*data, base + 20 + i * 4, 4);
        return c;  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
    };
    std::size_t base = 0;
    std::size_t time_width = 4;
    auto c = counts(0);
    // The block skipped is the version-1 data, sized from its counts. For example, timecnt 10,
    // typecnt 3, charcnt 12 and zero for the rest give 44 + 40 + 10 + 18 + 12 = 124, where the
    // second header starts.
    if ((*data)[4] >= '2') {
        // Skip the 32-bit block; the 64-bit one after it covers every date.
        base = kHeader + c[3] * 4 + c[3] + c[4] * 6 + c[5] + c[2] * 8 + c[1] + c[0];
        if (data->size() < base + kHeader) return unreadable();
        c = counts(base);
        time_width = 8;
    }
    const std::size_t times_at = base + kHeader;
    const std::size_t indexes_at = times_at + c[3] * time_width;
    const std::size_t types_at = indexes_at + c[3];
    // At least one local-time type must exist, and the file must reach the end of the type
    // records. The abbreviations and the data after them are never read.
    if (c[4] < 1 || data->size() < types_at + c[4] * 6) return unreadable();
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    std::size_t type = 0;
    // Transitions are in ascending order; the type of the last one at or before `when` wins. For
    // example, with transitions at 100 and 200 and `when` 150, the first transition's type is
    // used. Before every transition, or with none at all, type 0 holds.
    for (std::int64_t i = 0; i < c[3]; ++i) {
        if (big_endian(*data, times_at + i * time_width, time_width) > now) break;
        type = static_cast<unsigned char>((*data)[indexes_at + i]);
    }
    if (static_cast<std::int64_t>(type) >= c[4]) return unreadable();
    // Each type record is 6 bytes, and its first 4 are the signed offset in seconds. The DST flag
    // and the abbreviation index are not read.
    return std::chrono::seconds(big_endian(*data, types_at + type * 6, 4));
}

}  // namespace mirn::os_actions::time

namespace mirn::os_actions::time::zoneinfo {

// zone1970.tab is preferred, and zone.tab is read only when it is absent.
std::expected<std::vector<std::string>, Error> zone_names(
    const std::filesystem::path& zoneinfo_dir) {
    auto table = mirn::atomic_file::read_document_or_none(zoneinfo_dir / "zone1970.tab");
    if (!table) table = mirn::atomic_file::read_document_or_none(zoneinfo_dir / "zone.tab");
    if (!table) {
        return zone_failure(ErrorKind::Unavailable,
                            "time-zone data could not be read from " + zoneinfo_dir.string());
    }
    std::vector<std::string> names = table_zone_names(*table);
    names.emplace_back("UTC");
    // Sorting and removing duplicates give the ordered, one-of-each list that set_timezone's
    // binary_search needs, with "UTC" merged in.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::expected<std::string, Error> date_text(const std::string& zone) {
    auto parts = local_now(zone);
    if (!parts) return std::unexpected(parts.error());
    // tm_wday counts from Sunday as kWeekdays does, tm_mon from 0 as kMonths does, and tm_year
    // counts years since 1900.
    return fmt::format("{} {} {} {}", kWeekdays[parts->tm_wday], parts->tm_mday,
                       kMonths[parts->tm_mon], parts->tm_year + 1900);
}

std::expected<std::string, Error> clock_text(const std::string& zone, bool h24) {
    auto parts = local_now(zone);
    if (!parts) return std::unexpected(parts.error());
    if (h24) return fmt::format("{:02}:{:02}", parts->tm_hour, parts->tm_min);
    // Hours 0 and 12 both read as 12. For example, tm_hour 0 gives "12:05 AM" and 13 gives "1:05
    // PM".
    const int hour = parts->tm_hour % 12 == 0 ? 12 : parts->tm_hour % 12;
    return fmt::format("{}:{:02} {}", hour, parts->tm_min, parts->tm_hour < 12 ? "AM" : "PM");
}

}  // namespace mirn::os_actions::time::zoneinfo
