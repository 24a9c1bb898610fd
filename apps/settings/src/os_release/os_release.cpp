/*
 * Parses the KEY=value lines of an os-release file into a map and answers lookups by key. The
 * wrappers read the file first and pull out PRETTY_NAME. Parsing never fails, because lines it
 * cannot use are skipped. An unreadable file gives no result rather than an empty release.
 */
#include "os_release/os_release.hpp"

#include "atomic_file/safe_read.hpp"


namespace settings {
namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Removes every leading and trailing copy of quote, not just one matched pair: ""x" becomes x.
std::string_view strip(std::string_view text, char quote) {
    while (!text.empty() && text.front() == quote) text.remove_prefix(1);
    while (!text.empty() && text.back() == quote) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> OsRelease::find(std::string_view key) const {
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    return found->second;
}

OsRelease parse_os_release(std::string_view text) {
    OsRelease release;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // Moves past the newline; a last line without one ends the loop by leaving the text empty.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        // A line that starts with = has an empty key and is dropped.
        if (equals == std::string_view::npos || equals == 0) continue;
        // Double quotes are stripped first, so '"x"' loses only its single quotes and keeps "x".
        const std::string_view value = strip(strip(line.substr(equals + 1), '"'), '\'');
        if (value.empty()) continue;
        // try_emplace keeps the first non-empty value of a repeated key. The key itself is not
        // trimmed around the =, so "KEY =v" is stored under "KEY ".
        release.fields.try_emplace(std::string(line.substr(0, equals)), value);
    }
    return release;
}

std::optional<OsRelease> read_os_release(const std::filesystem::path& path) {
    const std::optional<std::string> text = mirn::atomic_file::read_document_or_none(path);
    if (!text) return std::nullopt;
    return parse_os_release(*text);
}

std::optional<std::string> pretty_name_of(std::string_view os_release_text) {
    return parse_os_release(os_release_text).find("PRETTY_NAME");
}

std::optional<std::string> os_release_pretty_name(const std::filesystem::path& path) {
    const std::optional<OsRelease> release = read_os_release(path);
    return release ? release->find("PRETTY_NAME") : std::nullopt;
}

}  // namespace settings
