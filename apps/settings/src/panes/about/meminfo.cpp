/*
 * Finds one field in the kernel's memory listing and gives its size in bytes. meminfo_bytes walks
 * the text line by line and turns the first matching field's KiB figure into bytes.
 * read_meminfo_bytes reads the whole file and hands its text over, giving none when the read
 * fails.
 */
#include "panes/about/meminfo.hpp"

#include <charconv>
#include <limits>
#include <string>

#include "atomic_file/safe_read.hpp"

namespace settings::panes::about {

std::optional<std::uint64_t> meminfo_bytes(std::string_view text, std::string_view field) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The field must be followed at once by ":", so "MemTotal" does not match "MemTotalX: 5
        // kB" or "MemTotal : 5 kB".
        if (!line.starts_with(field) || line.substr(field.size()).substr(0, 1) != ":") continue;
        line.remove_prefix(field.size() + 1);
        const std::size_t start = line.find_first_not_of(" \t");
        // The first matching line decides: if it has nothing after the colon, or a number that
        // does not read, the result is none and later lines are not tried.
        if (start == std::string_view::npos) return std::nullopt;
        line.remove_prefix(start);
        const std::string_view token = line.substr(0, line.find_first_of(" \t\r"));
        std::uint64_t kib = 0;
        const auto [ptr, error] = std::from_chars(token.data(), token.data() + token.size(), kib);
        if (error != std::errc{} || ptr != token.data() + token.size()) return std::nullopt;
        constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
        // The result saturates instead of wrapping: 8000000 kB gives 8192000000 bytes, and any
        // figure above max/1024 gives the maximum.
        return kib > kMost / 1024 ? kMost : kib * 1024;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> read_meminfo_bytes(const std::filesystem::path& path,
                                                std::string_view field) {
    const std::optional<std::string> text = mirn::atomic_file::read_document_or_none(path);
    if (!text) return std::nullopt;
    return meminfo_bytes(*text, field);
}

}  // namespace settings::panes::about
