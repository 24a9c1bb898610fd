#pragma once

// The "notifications" section read rule by rule: a rule or a "focus" that does not read is kept
// aside as it stands (see NotificationPrefs) instead of failing the whole section, and written
// back unchanged.

#include <expected>
#include <optional>
#include <string>

#include "json/value.hpp"
#include "preferences/personal_prefs.hpp"

namespace settings {

// The section in `section`; defaults when it is no object or its global members do not read.
// Warns once per rule kept aside, naming its application id.
NotificationPrefs read_notification_section(const mirn::json::Value& section);

// Why read_notification_section falls back to the defaults for `section` (it is no object, or
// its global members do not read); none when it reads. A rule or schedule kept aside is no
// refusal: it is written back as it stands.
std::optional<std::string> notification_section_refusal(const mirn::json::Value& section);

// The section as a JSON object, the kept-aside entries in their places.
std::expected<mirn::json::Value, std::string> write_notification_section(
    const NotificationPrefs& prefs);

}  // namespace settings
