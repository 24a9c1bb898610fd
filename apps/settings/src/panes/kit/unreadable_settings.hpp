#pragma once

// The settings document another program left unusable, as a page that shows settings kept in it
// says so. Every reader of the document falls back to the defaults without a word, so the page
// is the only place a person learns why their settings are gone and what their next change does
// to the file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

// The title of the card that says it.
inline constexpr std::string_view kSettingsUnreadTitle = "Your settings could not be read";

// Why the document at `path` cannot be used and what becomes of it, in words; none when it
// reads (a missing or blank file reads as no settings). Reads the file: off the UI thread but
// for the page's first look.
std::optional<std::string> unreadable_settings_words(const std::filesystem::path& path);
// The same for the document at the settings store's path; none without one.
std::optional<std::string> unreadable_settings_words();

}  // namespace settings::panes
