#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "file_lock/file_lock.hpp"
#include "lib/device_prefs.hpp"
#include "lib/personal_prefs.hpp"

// The preferences document: one JSON object at the settings store's path holding the eight
// sections below, "version" and the "locale" record. Members owned by other writers survive
// every save in their place.
//
// Loading never fails: what cannot be read falls back to defaults, and the input section is
// normalised. Saving reads the file again, merges into it and replaces it atomically. A file that
// exists but cannot be read is left as it is and the save fails; one that reads but is no JSON
// object (not JSON, not UTF-8, another kind of value) is moved aside under a name that says so
// and when, with a warning, and the new document is saved in its place.
namespace settings {

// The eight sections in memory; default-constructed, every section holds its default.
struct Preferences {
    AudioPrefs audio;
    DisplayPrefs display;
    InputPrefs input;
    PowerPrefs power;
    UpdatePrefs updates;
    AppearancePrefs appearance;
    NotificationPrefs notifications;
    AccessibilityPrefs accessibility;

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

// The document at the settings path, or the defaults when there is none or it cannot be read.
Preferences load_preferences();

// Reads each section on its own: a section that is absent or refused takes its default. The input
// section's keyboard sources are then normalised.
Preferences parse_preferences(std::string_view text);

// `existing` with "version" and the eight sections set from `prefs`. Empty `existing` starts a
// new document. Fails, naming the cause, when `existing` is not a JSON object or a section
// cannot be written (a number that is not finite, text that is not UTF-8).
std::expected<std::string, std::string> merge_preferences_json(const Preferences& prefs,
                                                               std::string_view existing);

std::expected<void, std::string> save_preferences(const Preferences& prefs);

// Held from load to save, so that a change another program saves in between is not lost. The
// saves take the same lock again (it is re-entrant on one thread).
std::expected<mirn::file_lock::FileLock, std::string> lock_preferences();

// Replaces the "power" member alone; every other member keeps its text, one this build cannot
// read included.
std::expected<void, std::string> save_power_prefs(const PowerPrefs& power);
// Replaces the "updates" member alone, in the same way.
std::expected<void, std::string> save_update_prefs(const UpdatePrefs& updates);

Locale load_locale();
// The "locale" member of `text`; the default locale when it is absent or refused.
Locale parse_locale_json(std::string_view text);
std::expected<std::string, std::string> merge_locale_json(const Locale& locale,
                                                          std::string_view existing);
std::expected<void, std::string> save_locale(const Locale& locale);

}  // namespace settings
