/*
 * Finds the PRETTY_NAME value in os-release text. pretty_name_of walks the text line by line,
 * trims each line, and returns the first value that is non-empty after its quotes are stripped.
 */
#include "lib/os_release.hpp"

#include <fstream>
#include <sstream>

namespace settings {
namespace {

constexpr std::string_view kPrettyName = "PRETTY_NAME=";
constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

// Strips every leading and trailing copy, so `""x""` becomes `x`.
std::string_view strip_all(std::string_view text, char quote) {
    while (!text.empty() && text.front() == quote) text.remove_prefix(1);
    while (!text.empty() && text.back() == quote) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> pretty_name_of(std::string_view text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The key must open the trimmed line, so "  PRETTY_NAME=..." matches but
        // "#PRETTY_NAME=..." does not.
        if (!line.starts_with(kPrettyName)) continue;
        const std::string_view value =
            strip_all(strip_all(line.substr(kPrettyName.size()), '"'), '\'');
        if (!value.empty()) return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> os_release_pretty_name(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // A missing file was already caught; bad() reports a read that failed midway.
    if (in.bad()) return std::nullopt;
    return pretty_name_of(text.str());
}

}  // namespace settings
