/*
 * Works out the device's time zone and NTP setting from the time service's status, falling back to
 * local sources, and builds the map's zone records from tzdata's table. load_zone_table reads the
 * table text, skips comment and blank lines, and passes each line to parse_zone_line.
 * parse_zone_line splits the tab-separated fields, filters the name through the available and
 * taken sets, and turns the coordinate field into two signed angles via parse_coordinate. The
 * records come out as micro-degree integers, sorted for the map's layout.
 */
#include "panes/time_date/zone_data.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "atomic_file/safe_read.hpp"

namespace settings::panes::time_date {
namespace {

constexpr std::string_view kSpace = " \t\r\n\f\v";

// Returns an empty view for all-whitespace text; otherwise the span from the first to the last
// non-space character, so "  a b\r" gives "a b".
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The next search starts after the inserted text, so a replacement that itself contains `from`
    // is not rescanned; "a_b_c" with "_" to " " gives "a b c".
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A non-negative decimal number filling the whole text.
std::optional<double> decimal_part(std::string_view text) {
    double value = 0.0;
    // The whole text must be consumed, so "12x" is refused; the sign belongs to parse_coordinate,
    // which strips it before calling here.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value < 0.0) return std::nullopt;
    return value;
}

std::int32_t micro_degrees(double degrees) {
    // Rounds to the nearest micro-degree: 52.3666667 degrees becomes 52366667, and 180 degrees
    // (180000000) fits easily in 32 bits.
    return static_cast<std::int32_t>(std::llround(degrees * 1'000'000.0));
}

}  // namespace

std::optional<std::string> read_time_zone(const mirn::os_actions::time::TimeSyncStatus& status,
                                          const ZoneFiles& files) {
    if (status.timezone) return status.timezone;
    return mirn::os_actions::time::system_timezone(files.timezone_file, files.localtime_link);
}

std::string current_time_zone(const mirn::os_actions::time::TimeSyncStatus& status,
                              const ZoneFiles& files) {
    return read_time_zone(status, files).value_or(std::string(kFallbackZone));
}

std::optional<bool> read_automatic_time(
    const mirn::os_actions::time::TimeSyncStatus& status,
    const std::function<std::expected<bool, mirn::os_actions::Error>()>& read_ntp) {
    if (status.ntp) return status.ntp;
    if (!read_ntp) return std::nullopt;
    if (auto read = read_ntp()) return *read;
    return std::nullopt;
}

bool automatic_time_flag(
    const mirn::os_actions::time::TimeSyncStatus& status,
    const std::function<std::expected<bool, mirn::os_actions::Error>()>& read_ntp) {
    return read_automatic_time(status, read_ntp).value_or(true);
}

std::vector<std::string> zone_list(std::vector<std::string> listed, const std::string& current) {
    // A listed current zone keeps the service's order; otherwise ["B", "A"] with current "C"
    // becomes ["A", "B", "C"].
    if (std::ranges::find(listed, current) != listed.end()) return listed;
    listed.push_back(current);
    std::ranges::sort(listed);
    return listed;
}

std::vector<ZoneRecord> load_zone_table(const std::vector<std::string>& available,
                                        const std::filesystem::path& zoneinfo_dir) {
    // zone.tab is read only when zone1970.tab cannot be.
    std::optional<std::string> text = mirn::atomic_file::read_document_or_none(zoneinfo_dir / "zone1970.tab");
    if (!text) text = mirn::atomic_file::read_document_or_none(zoneinfo_dir / "zone.tab");
    if (!text) return {};
    const ZoneNameSet names(available.begin(), available.end());
    ZoneNameSet taken;
    std::vector<ZoneRecord> records;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // A line counts as a comment only when '#' is its very first character, because this check
        // comes before trimming.
        if (line.starts_with('#')) continue;
        const std::string_view trimmed = trim(line);
        if (trimmed.empty()) continue;
        // `taken` is shared across all lines, so the first line naming a zone claims it even if
        // its coordinates then fail, and any later line for that zone is dropped.
        if (auto record = parse_zone_line(trimmed, names, taken)) {
            records.push_back(std::move(*record));
        }
    }
    // Ascending longitude puts west first; on equal longitude the larger latitude, the northern
    // one, comes first; the name settles any remaining tie.
    std::ranges::stable_sort(records, [](const ZoneRecord& a, const ZoneRecord& b) {
        if (a.longitude != b.longitude) return a.longitude < b.longitude;
        if (a.latitude != b.latitude) return a.latitude > b.latitude;
        return a.name < b.name;
    });
    return records;
}

std::optional<ZoneRecord> parse_zone_line(std::string_view line, const ZoneNameSet& available,
                                          ZoneNameSet& taken) {
    std::string_view fields[3];
    std::size_t start = 0;
    // Takes three tab-separated fields. After the last tab, `start` moves one past the end, so a
    // line with fewer than three fields is refused on the next pass. Fields after the third are
    // ignored.
    for (std::size_t i = 0; i < 3; ++i) {
        if (start > line.size()) return std::nullopt;
        const auto tab = line.find('\t', start);
        fields[i] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        start = tab == std::string_view::npos ? line.size() + 1 : tab + 1;
    }
    const std::string name(fields[2]);
    if (!available.contains(name)) return std::nullopt;
    if (!taken.insert(name).second) return std::nullopt;

    const std::string_view coordinates = fields[1];
    const auto split =
        coordinates.empty() ? std::string_view::npos : coordinates.find_first_of("+-", 1);
    if (split == std::string_view::npos) return std::nullopt;
    const auto latitude = parse_coordinate(coordinates.substr(0, split), true);
    const auto longitude = parse_coordinate(coordinates.substr(split), false);
    if (!latitude || !longitude) return std::nullopt;

    const auto slash = name.find('/');
    // A name without "/" has no region and city to show, so it is dropped.
    if (slash == std::string::npos) return std::nullopt;
    return ZoneRecord{
        .name = name,
        .region = replace_all(name.substr(0, slash), "_", " "),
        .city = replace_all(replace_all(name.substr(slash + 1), "_", " "), "/", " · "),
        .latitude = micro_degrees(*latitude),
        .longitude = micro_degrees(*longitude),
    };
}

std::optional<double> parse_coordinate(std::string_view text, bool latitude) {
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
    const double sign = text.front() == '+' ? 1.0 : -1.0;
    const std::string_view digits = text.substr(1);
    const std::size_t degree_width = latitude ? 2 : 3;
    // A latitude needs 4 or 6 digits after the sign, a longitude 5 or 7. For example, "04515" is
    // read as 045 degrees and 15 minutes.
    if (digits.size() != degree_width + 2 && digits.size() != degree_width + 4) {
        return std::nullopt;
    }
    const auto degrees = decimal_part(digits.substr(0, degree_width));
    const auto minutes = decimal_part(digits.substr(degree_width, 2));
    const auto seconds = digits.size() == degree_width + 4
                             ? decimal_part(digits.substr(degree_width + 2, 2))
                             : std::optional<double>(0.0);
    if (!degrees || !minutes || !seconds) return std::nullopt;
    const double limit = latitude ? 90.0 : 180.0;
    if (*degrees > limit || *minutes >= 60.0 || *seconds >= 60.0) return std::nullopt;
    const double value = *degrees + *minutes / 60.0 + *seconds / 3600.0;
    // The degree check alone lets 90 through, so the total is checked again: "+9030" gives 90.5
    // and is refused, while "+9000" gives 90. "-04515" returns -45.25.
    if (value > limit) return std::nullopt;
    return sign * value;
}

}  // namespace settings::panes::time_date
