#pragma once

// One desktop entry file: the "[Desktop Entry]" group's Type, Name, Hidden, NoDisplay and
// X-Flatpak keys. Other groups, localised names and unknown keys are ignored.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirn::desktop_entry {

inline constexpr std::size_t kMaxEntryBytes = 64 * 1024;

struct DesktopEntry {
    // The path below "applications/" with every "/" turned into "-".
    std::string entry_id;
    // The application id the entry declares (X-Flatpak), when it declares one.
    std::optional<std::string> app_id;
    std::string name;

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// The entry in `text`, when it is a shown application: Type=Application with a Name, neither
// Hidden nor NoDisplay.
std::optional<DesktopEntry> parse_entry(std::string_view text, std::string entry_id);

// The entry id of `file` below the applications folder `root`.
std::string entry_id_for(const std::filesystem::path& root, const std::filesystem::path& file);

}  // namespace mirn::desktop_entry
