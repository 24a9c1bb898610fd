/*
 * Reads the time zone and login accounts from the machine's plain-text system files. Both readers
 * use small string_view helpers over the whole file text read in one go. Lines that do not parse
 * are skipped rather than failing the whole read.
 */
#include "sim_device/system_facts.hpp"

#include <charconv>
#include <set>
#include <string_view>

#include "atomic_file/safe_read.hpp"

namespace mirn::sim_device {
namespace {

// An all-whitespace or empty input gives an empty view, which the callers treat as "nothing
// there".
std::string_view trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Always returns at least one part, and adjacent or trailing separators give empty parts: "a::b:"
// gives "a", "", "b", "". A file's final newline therefore yields a last empty line, which the
// field-count checks skip.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::optional<std::string> system_timezone(const std::filesystem::path& timezone_file,
                                           const std::filesystem::path& localtime_link) {
    // The file is preferred. One that holds only whitespace falls through to the link.
    if (auto text = mirn::atomic_file::read_document_or_none(timezone_file)) {
        const std::string_view zone = trim(*text);
        if (!zone.empty()) return std::string(zone);
    }
    std::error_code ec;
    // Fails with `ec` set when the path is missing or is not a symlink, so a copied localtime file
    // gives no zone.
    const std::string target = std::filesystem::read_symlink(localtime_link, ec).string();
    if (ec) return std::nullopt;
    const auto at = target.find("zoneinfo/");
    if (at == std::string::npos) return std::nullopt;
    // The offset 9 is the length of "zoneinfo/". "/usr/share/zoneinfo/Europe/Berlin" gives
    // "Europe/Berlin".
    return target.substr(at + 9);
}

std::vector<SystemUser> system_users(const std::filesystem::path& passwd,
                                     const std::filesystem::path& group) {
    std::set<std::string, std::less<>> administrators;
    if (auto text = mirn::atomic_file::read_document_or_none(group)) {
        for (std::string_view line : split(*text, '\n')) {
            const auto fields = split(line, ':');
            // A group line reads name:password:gid:members, so members sit in the fourth field as
            // a comma list.
            if (fields.size() < 4 || (fields[0] != "wheel" && fields[0] != "sudo")) continue;
            for (std::string_view member : split(fields[3], ',')) {
                if (!member.empty()) administrators.emplace(member);
            }
        }
    }
    std::vector<SystemUser> users;
    const auto text = mirn::atomic_file::read_document_or_none(passwd);
    if (!text) return users;
    for (std::string_view line : split(*text, '\n')) {
        const auto fields = split(line, ':');
        if (fields.size() < 7) continue;
        std::uint32_t uid = 0;
        const auto [end, ec] =
            std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), uid);
        // The whole uid field must be digits that fit in 32 bits. "1000x", an empty field and
        // overflow all skip the line.
        if (ec != std::errc{} || end != fields[2].data() + fields[2].size()) continue;
        if (uid < 1000 || uid > 59999) continue;
        if (ends_with(fields[6], "nologin") || ends_with(fields[6], "false")) continue;
        // The full name is the first comma-separated part of the comment field: "Jo Smith,Room
        // 4,," gives "Jo Smith". An empty name falls back to the login name.
        std::string_view full = trim(fields[4].substr(0, fields[4].find(',')));
        users.push_back(SystemUser{std::string(fields[0]),
                                   std::string(full.empty() ? fields[0] : full), uid,
                                   administrators.contains(fields[0])});
    }
    return users;
}

}  // namespace mirn::sim_device
