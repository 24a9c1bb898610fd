/*
 * Holds the fixed table of the application's sections and answers every per-section lookup by
 * indexing it with the enum's value. Each row has the section's id, sidebar title, subtitle, icon,
 * group, search keywords and optional preference page. The keyword arrays are defined first so
 * that each table row can view one of them as a span. section_matches is the search test here: it
 * folds titles and subtitles as it reads them, and compares keywords with the lowered query in
 * both directions.
 */
#include "sidebar/section.hpp"

#include "ui/search/ascii_text.hpp"

namespace settings {
namespace {

using namespace std::string_view_literals;

// One row of the section table; keywords views one of the keyword arrays below, which live for the
// whole program, and icon is passed on by section_icon without being read here.
struct SectionInfo {
    std::string_view id;
    std::string_view title;
    std::string_view subtitle;
    std::uint8_t icon;
    SidebarGroup group;
    std::span<const std::string_view> keywords;
    // An empty id: the section has no preference page.
    SectionPreference preference{};
};

// Keywords must stay lower-case: section_matches compares them with a plain find against an
// already lowered query, and the search automaton compares folded text against them as written. A
// keyword with an upper-case letter would never match. A keyword of several words matches as one
// substring, e.g. the query "wi-fi settings" holds both "wi-fi" and "wi-fi settings".
constexpr std::array kNetworkKeywords = {
    "wifi"sv,      "wi-fi"sv, "wired"sv,    "ethernet"sv,   "vpn"sv,
    "wireguard"sv, "proxy"sv, "internet"sv, "connection"sv,
};
constexpr std::array kBluetoothKeywords = {
    "pair"sv, "pairing"sv, "device"sv, "headphones"sv, "keyboard"sv, "mouse"sv, "wireless"sv,
};
// A keyword may sit under several sections ("sync" here and under External Accounts, "privacy"
// here and under Permissions); a query holding it finds each of them.
constexpr std::array kDevicesSyncKeywords = {
    "sync"sv,
    "continuity"sv,
    "devices"sv,
    "server"sv,
    "host"sv,
    "remote control"sv,
    "relay"sv,
    "copies"sv,
    "files"sv,
    "clipboard"sv,
    "file transfer"sv,
    "realtime sessions"sv,
    "wi-fi settings"sv,
    "media handoff"sv,
    "display extension"sv,
    "notification mirroring"sv,
    "gamepad"sv,
    "typed gamepad"sv,
    "handoff"sv,
    "privacy"sv,
};
// "device" is also a keyword of Bluetooth and About, so the query "device" finds all three
// sections.
constexpr std::array kSoundKeywords = {
    "audio"sv,   "volume"sv, "mute"sv,  "microphone"sv, "mic"sv,
    "speaker"sv, "output"sv, "input"sv, "device"sv,     "system sounds"sv,
};
constexpr std::array kDisplaysKeywords = {
    "monitor"sv,     "screen"sv,     "resolution"sv,  "scale"sv,    "brightness"sv,
    "night light"sv, "blue light"sv, "arrangement"sv, "external"sv,
};
constexpr std::array kMouseKeyboardKeywords = {
    "pointer"sv,      "trackpad"sv,    "touchpad"sv,     "scroll"sv, "natural scrolling"sv,
    "tap to click"sv, "key repeat"sv,  "layout"sv,       "cursor"sv, "spell checker"sv,
    "spelling"sv,     "autocorrect"sv, "auto-correct"sv,
};
constexpr std::array kKeyboardShortcutsKeywords = {
    "shortcuts"sv,    "hotkeys"sv,      "keybindings"sv, "keys"sv,
    "combinations"sv, "accelerators"sv, "workspace"sv,
};
constexpr std::array kTimeDateKeywords = {
    "clock"sv, "timezone"sv, "time zone"sv, "ntp"sv, "24-hour"sv, "automatic time"sv, "calendar"sv,
};
constexpr std::array kUsersKeywords = {
    "accounts"sv, "people"sv, "administrator"sv, "admin"sv, "login"sv, "roles"sv,
};
constexpr std::array kPrintersKeywords = {
    "cups"sv, "print"sv, "queue"sv, "job"sv, "paper"sv, "scanner"sv,
};
constexpr std::array kPowerKeywords = {
    "battery"sv,     "charge"sv,  "energy"sv, "power profile"sv, "performance"sv,
    "power saver"sv, "suspend"sv, "sleep"sv,  "screen blank"sv,
};
constexpr std::array kAppearanceKeywords = {
    "theme"sv,         "dark mode"sv, "light mode"sv, "contrast"sv,  "high contrast"sv,
    "reduce motion"sv, "text size"sv, "font"sv,       "wallpaper"sv, "color"sv,
};
// "high contrast", "reduce motion" and "text size" are Appearance keywords too, so each of these
// queries finds both sections.
constexpr std::array kAccessibilityKeywords = {
    "a11y"sv,          "accessibility"sv, "universal access"sv,
    "screen reader"sv, "orca"sv,          "on-screen keyboard"sv,
    "osk"sv,           "cursor size"sv,   "large cursor"sv,
    "pointer size"sv,  "sticky keys"sv,   "slow keys"sv,
    "visual alerts"sv, "high contrast"sv, "reduce motion"sv,
    "text size"sv,     "zoom"sv,
};
constexpr std::array kNotificationsKeywords = {
    "notification"sv, "notify"sv, "banner"sv, "alert"sv,       "do not disturb"sv, "dnd"sv,
    "focus"sv,        "quiet"sv,  "sounds"sv, "lock screen"sv, "previews"sv,       "badge"sv,
};
constexpr std::array kDefaultAppsKeywords = {
    "default app"sv, "open with"sv, "file association"sv, "handler"sv, "browser"sv,
    "mail"sv,        "pdf"sv,
};
constexpr std::array kStorageKeywords = {
    "disk space"sv, "cache"sv, "cleanup"sv, "app data"sv, "synced files"sv, "backup"sv,
};
constexpr std::array kExternalAccountsKeywords = {
    "email"sv,  "mail"sv,   "imap"sv,      "smtp"sv, "calendar"sv,
    "caldav"sv, "webdav"sv, "nextcloud"sv, "sync"sv, "cloud"sv,
};
// Short keywords match inside longer queries: "email" contains "ai", so it finds Agent Models as
// well as External Accounts (by "email" and "mail") and Apps & Files (by "mail").
constexpr std::array kAgentModelsKeywords = {
    "agent"sv,  "ai"sv,        "model"sv,        "models"sv, "provider"sv,
    "openai"sv, "anthropic"sv, "api key"sv,      "vllm"sv,   "local model"sv,
    "ollama"sv, "llm"sv,       "tool calling"sv,
};
constexpr std::array kRegionFormatsKeywords = {
    "locale"sv, "language"sv,    "currency"sv, "date format"sv, "time format"sv,
    "units"sv,  "measurement"sv, "metric"sv,   "imperial"sv,
};
constexpr std::array kPermissionsKeywords = {
    "roles"sv,         "access"sv,   "sandbox"sv,    "grants"sv,     "file access"sv,
    "collaboration"sv, "security"sv, "privacy"sv,    "encryption"sv, "secure boot"sv,
    "firewall"sv,      "camera"sv,   "microphone"sv,
};
constexpr std::array kUpdatesKeywords = {
    "software"sv, "upgrade"sv, "version"sv, "bootc"sv, "firmware"sv, "rollback"sv, "release"sv,
};
// The query "cosmic" contains "os" and "mic", so it finds About and Sound and no other section.
constexpr std::array kAboutKeywords = {
    "device"sv,           "identity"sv, "os"sv,          "kernel"sv, "hostname"sv,
    "system"sv,           "version"sv,  "fingerprint"sv, "backup"sv, "portable backup"sv,
    "encrypted backup"sv, "recovery"sv,
};

// Indexed by the section's stored value.
constexpr std::array<SectionInfo, kSectionCount> kSections = {{
    {"network", "Network", "Wi-Fi, wired connections, and VPN", 7, SidebarGroup::Connectivity,
     kNetworkKeywords},
    {"bluetooth", "Bluetooth", "Pair and manage Bluetooth devices", 8, SidebarGroup::Connectivity,
     kBluetoothKeywords},
    {"devices_sync", "Devices & Sync", "Copies, remote access, and server roles", 71,
     SidebarGroup::Devices, kDevicesSyncKeywords,
     {"devices-sync", "Devices & Sync", "Change device mesh settings"}},
    {"sound", "Sound", "Output, input, volume, and system sounds", 89, SidebarGroup::Devices,
     kSoundKeywords},
    {"displays", "Displays", "Resolution, scale, arrangement, and brightness", 9,
     SidebarGroup::Devices, kDisplaysKeywords},
    {"mouse_keyboard", "Mouse & Keyboard", "Typing, spelling, input sources, and pointer behaviour",
     2, SidebarGroup::Devices, kMouseKeyboardKeywords,
     {"input", "Mouse & keyboard", "Change input preferences"}},
    {"keyboard_shortcuts", "Keyboard Shortcuts", "System and workspace keyboard shortcuts", 3,
     SidebarGroup::Devices, kKeyboardShortcutsKeywords,
     {"keyboard-shortcuts", "Keyboard shortcuts", "Change keyboard shortcuts"}},
    {"time_date", "Time & Date", "Clock, time zone, and how dates display", 85,
     SidebarGroup::System, kTimeDateKeywords,
     {"time-date", "Time & date", "Change time and date preferences"}},
    {"users", "Users", "Accounts on this device and their roles", 4, SidebarGroup::System,
     kUsersKeywords},
    {"printers", "Printers", "Printers, queues, and recent jobs", 5, SidebarGroup::Devices,
     kPrintersKeywords},
    {"power", "Power", "Battery, power profile, and automatic suspend", 10, SidebarGroup::System,
     kPowerKeywords,
     {"power", "Power", "Change power preferences"}},
    {"appearance", "Appearance", "Theme, contrast, motion, and text size", 66, SidebarGroup::System,
     kAppearanceKeywords,
     {"appearance", "Appearance", "Change appearance preferences"}},
    {"accessibility", "Accessibility", "Vision, pointer, typing, and hearing assists", 67,
     SidebarGroup::System, kAccessibilityKeywords,
     {"accessibility", "Accessibility", "Change accessibility preferences"}},
    {"notifications", "Notifications", "Banners, previews, sounds, and Do Not Disturb", 73,
     SidebarGroup::System, kNotificationsKeywords},
    {"default-apps", "Apps & Files", "Your preferred apps for links and file types", 0,
     SidebarGroup::System, kDefaultAppsKeywords,
     {"personal-apps", "Personal app defaults", "Change default apps"}},
    {"storage", "Storage", "Apps, data, cache, and synced files", 56, SidebarGroup::System,
     kStorageKeywords},
    {"external_accounts", "External Accounts", "Accounts shared with compatible installed apps", 71,
     SidebarGroup::AccountsPermissions, kExternalAccountsKeywords},
    {"agent_models", "Agent Models", "Providers, local models, and the model agents use", 66,
     SidebarGroup::AccountsPermissions, kAgentModelsKeywords},
    {"region_formats", "Region & Formats", "Currency, date, time, and measurement units", 6,
     SidebarGroup::System, kRegionFormatsKeywords,
     {"region", "Region & formats", "Change region preferences"}},
    {"permissions", "Device Privacy & Security",
     "This device's privacy and security; workspace access is managed per workspace", 11,
     SidebarGroup::AccountsPermissions, kPermissionsKeywords},
    {"updates", "Updates", "Operating-system and firmware updates", 76, SidebarGroup::Maintenance,
     kUpdatesKeywords},
    {"about", "About", "Device identity and transfer", 70, SidebarGroup::Maintenance,
     kAboutKeywords},
}};

// Indexed by SidebarGroup's value, so this order must follow that enum, from Connectivity at 0 to
// Maintenance at 4.
constexpr std::array<std::string_view, kSidebarGroupCount> kGroupNames = {
    "Connectivity", "Devices", "System", "Accounts & Permissions", "Maintenance",
};

// There is no range check: section must be one of the enum's 22 values, and a stored byte is
// turned into one through section_from_index.
const SectionInfo& info(Section section) { return kSections[static_cast<std::size_t>(section)]; }

// A plain, case-sensitive search, used only between keywords and the query, both already
// lower-case.
bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// Folds ASCII letters only; other bytes, UTF-8 sequences included, compare as they are.
constexpr char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `haystack`, ASCII-lower-cased, contains the lower-case `needle`; no copy is made.
bool contains_folded(std::string_view haystack, std::string_view needle) {
    // A needle longer than the text cannot fit, e.g. a 12-byte query against the 7-byte title
    // "Network" returns at once.
    if (needle.size() > haystack.size()) return false;
    // Each start from 0 to haystack.size() - needle.size() is tried, and only the haystack byte is
    // folded because the needle is already lower-case; e.g. "Network" against "work" fails at
    // starts 0 to 2 and matches at start 3.
    for (std::size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        std::size_t i = 0;
        while (i < needle.size() && fold(haystack[start + i]) == needle[i]) ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

}  // namespace

// Bytes 0 to 21 cast straight to the enum, whose values are the table's indexes; 22 to 255,
// kNoSection included, give none.
std::optional<Section> section_from_index(std::uint8_t index) {
    if (index >= kSectionCount) return std::nullopt;
    return static_cast<Section>(index);
}

std::string_view section_id(Section section) { return info(section).id; }
std::string_view section_title(Section section) { return info(section).title; }
std::string_view section_subtitle(Section section) { return info(section).subtitle; }
// The span views a static keyword array, so it stays valid for the whole program.
std::span<const std::string_view> section_keywords(Section section) {
    return info(section).keywords;
}
std::uint8_t section_icon(Section section) { return info(section).icon; }
SidebarGroup section_group(Section section) { return info(section).group; }

std::string_view sidebar_group_name(SidebarGroup group) {
    return kGroupNames[static_cast<std::size_t>(group)];
}

// A row written without a preference gets it value-initialised, and an empty id means "no page":
// Network gives none, and Power gives {"power", "Power", "Change power preferences"}.
std::optional<SectionPreference> section_preference(Section section) {
    const SectionPreference& preference = info(section).preference;
    if (preference.id.empty()) return std::nullopt;
    return preference;
}

// Built from the id, not the title: DefaultApps gives "settings.section:default-apps".
std::string section_resource_id(Section section) {
    return "settings.section:" + std::string(section_id(section));
}

// E.g. the query "  Wi-Fi " is trimmed and lowered to "wi-fi"; for Network the title "Network"
// lacks it but the folded subtitle holds it, so the result is true, and DevicesSync matches too
// through its keyword "wi-fi settings".
bool section_matches(Section section, std::string_view query) {
    // Only the needle is copied and lowered; titles and subtitles are folded as they are read
    // instead.
    const std::string needle = mirn::ui::ascii_lower(mirn::ui::trim_white_space(query));
    // An empty or all-white-space query keeps every section listed.
    if (needle.empty()) return true;
    const SectionInfo& s = info(section);
    if (contains_folded(s.title, needle) || contains_folded(s.subtitle, needle)) return true;
    for (std::string_view keyword : s.keywords) {
        // Both directions count: the partial word "blue" lies inside the keyword "blue light" and
        // so finds Displays, and the sentence "turn up volume" holds the keyword "volume" and so
        // finds Sound.
        if (contains(keyword, needle) || contains(needle, keyword)) return true;
    }
    return false;
}

}  // namespace settings
