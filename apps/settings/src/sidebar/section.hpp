#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace settings {

// The 22 sections of the application, by their stored index.
enum class Section : std::uint8_t {
    Network = 0,
    Bluetooth = 1,
    DevicesSync = 2,
    Sound = 3,
    Displays = 4,
    MouseKeyboard = 5,
    KeyboardShortcuts = 6,
    TimeDate = 7,
    Users = 8,
    Printers = 9,
    Power = 10,
    Appearance = 11,
    Accessibility = 12,
    Notifications = 13,
    DefaultApps = 14,
    Storage = 15,
    ExternalAccounts = 16,
    AgentModels = 17,
    RegionFormats = 18,
    Permissions = 19,
    Updates = 20,
    About = 21,
};

inline constexpr std::size_t kSectionCount = 22;

// The byte that stands for "no section" where a section index is stored.
inline constexpr std::uint8_t kNoSection = 255;

// The headed groups of the sidebar, in their order.
enum class SidebarGroup : std::uint8_t {
    Connectivity = 0,
    Devices = 1,
    System = 2,
    AccountsPermissions = 3,
    Maintenance = 4,
};

inline constexpr std::size_t kSidebarGroupCount = 5;

// The order of the sidebar and of every walk over all sections.
inline constexpr std::array<Section, kSectionCount> kSidebarOrder = {
    Section::Network,           Section::Bluetooth,
    Section::DevicesSync,       Section::Sound,
    Section::Displays,          Section::MouseKeyboard,
    Section::KeyboardShortcuts, Section::Printers,
    Section::Appearance,        Section::Accessibility,
    Section::Notifications,     Section::DefaultApps,
    Section::Storage,           Section::Power,
    Section::TimeDate,          Section::Users,
    Section::RegionFormats,     Section::ExternalAccounts,
    Section::AgentModels,       Section::Permissions,
    Section::Updates,           Section::About,
};

// The search group every section entry belongs to.
inline constexpr std::string_view kSectionSearchGroup = "Personal Settings";

// The section stored as `index`; none for 255 and every other byte past the last section.
std::optional<Section> section_from_index(std::uint8_t index);

std::string_view section_id(Section section);
std::string_view section_title(Section section);
std::string_view section_subtitle(Section section);
// Lower-case search keywords in their fixed order.
std::span<const std::string_view> section_keywords(Section section);
// Index into the toolkit's icon set.
std::uint8_t section_icon(Section section);
SidebarGroup section_group(Section section);

// The heading of a sidebar group: "Connectivity", "Devices", ...
std::string_view sidebar_group_name(SidebarGroup group);

// The preference page of a section: once the person changed something there, its pane names
// itself to the action host as "settings.preference:" followed by `id`, with this title and
// summary.
struct SectionPreference {
    std::string_view id;
    std::string_view title;
    std::string_view summary;
};

// None for a section whose page holds no preferences of the person.
std::optional<SectionPreference> section_preference(Section section);

// "settings.section:" followed by the section's id.
std::string section_resource_id(Section section);

// Whether `query` finds `section`: the query is trimmed and ASCII-lower-cased; a blank query
// finds every section; otherwise the lower-cased title or subtitle must contain it, or a
// keyword must contain it or be contained in it.
bool section_matches(Section section, std::string_view query);

}  // namespace settings
