/*
 * Gathers the About page's device facts from kernel and system files. Each reader falls back to
 * "unknown", or to "this-device" for the host name, when its file cannot be read or parsed.
 * read_system_facts fills every field except the identity, and load_about_facts adds the identity
 * reading on top. Uptime is formatted as days, hours and minutes, and the identity fingerprint is
 * built from the first eight identifier bytes.
 */
#include "panes/about/about_facts.hpp"

#include <sys/utsname.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "atomic_file/safe_read.hpp"
#include "os_actions/device_backend.hpp"
#include "os_release/os_release.hpp"
#include "panes/about/meminfo.hpp"
#include "ui/format/bytes.hpp"

namespace settings::panes::about {
namespace {

// The 64-bit FNV-1a offset basis and prime.

std::string_view trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The trimmed file, or the fallback when it is unreadable or blank.
std::string trimmed_or(const std::filesystem::path& path, std::string_view fallback) {
    const auto text = mirn::atomic_file::read_document_or_none(path);
    const std::string_view value = text ? trim(*text) : std::string_view{};
    return std::string(value.empty() ? fallback : value);
}

std::string uptime_of(const std::filesystem::path& path) {
    const auto text = mirn::atomic_file::read_document_or_none(path);
    if (!text) return std::string(kUnknown);
    std::istringstream in(*text);
    std::string token;
    // Only the first whitespace-separated token of the file is used.
    if (!(in >> token)) return std::string(kUnknown);
    char* end = nullptr;
    const double seconds = std::strtod(token.c_str(), &end);
    // The whole token must parse: "12.5" gives 12.5 seconds, while "12x" or a token with no number
    // in front gives unknown.
    if (end == token.c_str() || *end != '\0') return std::string(kUnknown);
    return uptime_text(seconds);
}

std::string processor_of(const std::filesystem::path& path) {
    const auto text = mirn::atomic_file::read_document_or_none(path);
    if (!text) return std::string(kUnknown);
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string_view view(line);
        // Only a line whose key trims to exactly "model name" counts. The first such line with a
        // non-empty value wins, so on a many-core listing the first core's name is shown.
        if (trim(view.substr(0, colon)) != "model name") continue;
        const std::string_view name = trim(view.substr(colon + 1));
        if (!name.empty()) return std::string(name);
    }
    return std::string(kUnknown);
}

std::string architecture_of() {
    utsname names{};
    // A failed uname and an empty machine field both read as unknown.
    if (::uname(&names) != 0 || names.machine[0] == '\0') return std::string(kUnknown);
    return names.machine;
}

}  // namespace

std::string uptime_text(double seconds) {
    // A negative or not-a-number count reads as no time at all.
    const std::uint64_t whole = std::isnan(seconds) || seconds <= 0.0 ? 0
                                : seconds >= 1.8e19                   ? UINT64_MAX
                                                    : static_cast<std::uint64_t>(seconds);
    // The 1.8e19 bound keeps the cast within uint64's range. Example: 90061 seconds is 1 day with
    // 3661 left, which is 1h, and 90061 % 3600 = 61 gives 1m, so the text is "1d 1h 1m".
    const std::uint64_t days = whole / 86'400;
    const std::uint64_t hours = (whole % 86'400) / 3'600;
    const std::uint64_t minutes = (whole % 3'600) / 60;
    if (whole >= 86'400) {
        return std::to_string(days) + "d " + std::to_string(hours) + "h " +
               std::to_string(minutes) + "m";
    }
    // Below a day the days are dropped, and below an hour the hours are dropped too; seconds are
    // never shown, so 59 seconds reads "0m".
    if (whole >= 3'600) return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
    return std::to_string(minutes) + "m";
}

AboutFacts read_system_facts(const SystemFiles& files) {
    AboutFacts facts;
    const auto release = read_os_release(files.os_release);
    // An unreadable file and a missing PRETTY_NAME both show unknown.
    facts.os = release ? release->find("PRETTY_NAME").value_or(std::string(kUnknown))
                       : std::string(kUnknown);
    facts.kernel = trimmed_or(files.kernel_release, kUnknown);
    facts.uptime = uptime_of(files.uptime);
    facts.hostname = trimmed_or(files.hostname, kThisDevice);
    facts.processor = processor_of(files.cpuinfo);
    const auto memory = read_meminfo_bytes(files.meminfo, "MemTotal");
    facts.memory = memory ? mirn::ui::format::bytes(*memory) : std::string(kUnknown);
    facts.architecture = architecture_of();
    facts.simulated_device = mirn::os_actions::simulated_device_path();
    return facts;
}

AboutFacts load_about_facts(const SystemFiles& files) {
    AboutFacts facts = read_system_facts(files);
    IdentityReading identity = load_workspace_identity();
    facts.identity = std::move(identity.active);
    facts.identities_available = identity.available;
    facts.identities_unreadable = std::move(identity.unreadable);
    return facts;
}

std::optional<std::string> identity_fingerprint_text(const AboutFacts& facts) {
    // Without an identity there is nothing to fingerprint: a value made up from the host name
    // would read as an identity the Users page says does not exist.
    if (!facts.identity) return std::nullopt;
    std::uint64_t value = 0;
    // Big-endian: identifier byte 0 becomes the top eight bits, so the hex digits follow the byte
    // order.
    for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | facts.identity->identifier[i];
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int group = 0; group < 4; ++group) {
        if (group > 0) text += "\u00b7";
        for (int nibble = 0; nibble < 4; ++nibble) {
            // The shifts run 60, 56, ..., 0 and take the top nibble first. For example, bytes 01
            // 23 45 67 89 ab cd ef give 0123·4567·89ab·cdef.
            const int shift = 60 - 4 * (group * 4 + nibble);
            text += kDigits[(value >> shift) & 0xF];
        }
    }
    return text;
}

}  // namespace settings::panes::about
