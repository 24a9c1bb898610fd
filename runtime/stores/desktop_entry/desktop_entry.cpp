/*
 * Turns the text of a desktop entry file into a DesktopEntry, kept only when it describes a shown
 * application. It also derives an entry id from the file's path below its applications folder. The
 * folder scan calls entry_id_for and then parse_entry for each ".desktop" file it reads.
 */
#include "desktop_entry/desktop_entry.hpp"

#include <algorithm>
#include <ranges>

namespace mirn::desktop_entry {
namespace {

std::string_view trim(std::string_view text) {
    // Spaces, tabs and carriage returns are trimmed, so files with CRLF line endings parse too. A
    // blank line becomes empty.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<DesktopEntry> parse_entry(std::string_view text, std::string entry_id) {
    bool in_main_group = false;
    bool seen_main_group = false;
    std::optional<std::string> type;
    std::optional<std::string> name;
    std::optional<std::string> flatpak;
    bool hidden = false;
    bool no_display = false;
    // When a key repeats, its later value wins.
    for (const auto part : std::views::split(text, '\n')) {
        const std::string_view line = trim(std::string_view(part.begin(), part.end()));
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Only the first "[Desktop Entry]" group counts; actions and others follow it.
            in_main_group = line == "[Desktop Entry]" && !seen_main_group;
            seen_main_group = seen_main_group || in_main_group;
            continue;
        }
        if (!in_main_group) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq));
        const std::string value(trim(line.substr(eq + 1)));
        if (key == "Type") {
            type = value;
        } else if (key == "Name") {
            name = value;
        } else if (key == "Hidden") {
            // Only the exact text "true" counts; "True" or "1" reads as false.
            hidden = value == "true";
        } else if (key == "NoDisplay") {
            no_display = value == "true";
        } else if (key == "X-Flatpak") {
            // An empty X-Flatpak value leaves the entry without an app id.
            if (!value.empty()) flatpak = value;
        }
    }
    if (type != "Application" || !name || name->empty() || hidden || no_display) {
        return std::nullopt;
    }
    return DesktopEntry{std::move(entry_id), std::move(flatpak), std::move(*name)};
}

std::string entry_id_for(const std::filesystem::path& root, const std::filesystem::path& file) {
    // For example, "applications/kde/foo.desktop" gives "kde-foo.desktop", with the extension
    // kept.
    std::string id = file.lexically_relative(root).generic_string();
    std::ranges::replace(id, '/', '-');
    return id;
}

}  // namespace mirn::desktop_entry
