#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "file_lock/file_lock.hpp"
#include "preferences/device_prefs.hpp"
#include "preferences/personal_prefs.hpp"

// The preferences document: one JSON object at the settings store's path holding the eight
// sections below, "version" and the "locale" record. Members owned by other writers survive
// every save in their place.
//
// Loading never fails: what cannot be read falls back to defaults, a section at a time (a fault
// inside one section costs that section only), and the input section is normalised. Every change
// reads the file again under its lock, writes back the members it changes and replaces the file
// atomically, as mirn::settings_store::edit_document does: a file that exists but cannot be read is
// left as it is and the change fails; one that reads but is unusable as a whole (not JSON, not
// UTF-8, another kind of value) is moved aside under a name that says so and when, with a warning,
// and the change is saved in a new document in its place.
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

// Under the document's lock: reads the stored preferences, lets `change` change them, and writes
// the members that it changed (other members, and other programs' changes to them, are kept).
// Answers the preferences as stored afterwards.
std::expected<Preferences, std::string> change_preferences(
    const std::function<void(Preferences&)>& change);

// A pane's change of its own section: the members that differ between `before` (the section as
// the pane had it) and `after` are set on the stored section, whose other members keep their
// stored values. Answers the preferences as stored afterwards.
std::expected<Preferences, std::string> save_section_change(const AppearancePrefs& before,
                                                            const AppearancePrefs& after);
std::expected<Preferences, std::string> save_section_change(const AccessibilityPrefs& before,
                                                            const AccessibilityPrefs& after);
std::expected<Preferences, std::string> save_section_change(const NotificationPrefs& before,
                                                            const NotificationPrefs& after);
std::expected<Preferences, std::string> save_section_change(const DisplayPrefs& before,
                                                            const DisplayPrefs& after);
std::expected<Preferences, std::string> save_section_change(const UpdatePrefs& before,
                                                            const UpdatePrefs& after);

// Writes every section of `prefs` whole over the stored ones (merge_preferences_json), under the
// document's lock. A pane's change goes through change_preferences or save_section_change
// instead, which keep what others changed meanwhile.
std::expected<void, std::string> save_preferences(const Preferences& prefs);

// Held from load to save, so that a change another program saves in between is not lost. The
// saves take the same lock again (it is re-entrant on one thread).
std::expected<mirn::file_lock::FileLock, std::string> lock_preferences();

// save_preferences for the "power" section alone; every other member keeps its text, one this
// build cannot read included.
std::expected<void, std::string> save_power_prefs(const PowerPrefs& power);
// The same for the "updates" section.
std::expected<void, std::string> save_update_prefs(const UpdatePrefs& updates);

Locale load_locale();
// The "locale" member of `text`; the default locale when it is absent or refused.
Locale parse_locale_json(std::string_view text);
std::expected<std::string, std::string> merge_locale_json(const Locale& locale,
                                                          std::string_view existing);
std::expected<void, std::string> save_locale(const Locale& locale);
// Under the document's lock: reads the stored locale, lets `change` change it and writes the
// members it changed. Answers the locale as stored afterwards.
std::expected<Locale, std::string> change_locale(const std::function<void(Locale&)>& change);

}  // namespace settings
