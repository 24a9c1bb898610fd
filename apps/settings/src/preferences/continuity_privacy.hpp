#pragma once

// This device's continuity choices: the master switch, one choice per capability and the audit
// list of changes, kept in the settings document's "continuity" section. Network and Devices &
// Sync read it; Devices & Sync changes it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace settings {

// One of the nine continuity capabilities; its JSON form is its key as a string.
class ContinuityCapability {
  public:
    // In the order of the page's rows.
    enum Id : std::uint8_t {
        clipboard,
        notifications,
        wifi_settings,
        media,
        display_input,
        file_transfer,
        realtime_sessions,
        typed_gamepad,
        app_continuations,
    };

    constexpr ContinuityCapability() = default;
    constexpr ContinuityCapability(Id id) : id_(id) {}

    constexpr Id id() const { return id_; }
    std::string_view key() const;          // "wifi_settings"
    std::string_view title() const;        // "Wi-Fi & settings"
    std::string_view description() const;  // one sentence for the row

    // The capability whose key is exactly `key`.
    static std::optional<ContinuityCapability> from_key(std::string_view key);
    // All nine, in row order.
    static const std::array<ContinuityCapability, 9>& all();

    friend constexpr bool operator==(ContinuityCapability, ContinuityCapability) = default;

  private:
    Id id_ = clipboard;
};

// One change of a continuity control.
struct AuditEntry {
    // Whole seconds since the Unix epoch; 0 when the clock was before it.
    std::uint64_t recorded_at_secs = 0;
    // None for the master switch.
    std::optional<ContinuityCapability> capability;
    bool enabled = false;

    friend bool operator==(const AuditEntry&, const AuditEntry&) = default;
};

struct ContinuityPrivacy {
    // "Allow Continuity from this device"; turning it off leaves the choices below as they are.
    bool enabled = false;
    bool clipboard = false;
    bool notifications = false;
    bool wifi_settings = false;
    bool media = false;
    bool display_input = false;
    bool file_transfer = false;
    bool realtime_sessions = false;
    bool typed_gamepad = false;
    bool app_continuations = false;
    // Oldest first, at most kContinuityAuditLimit entries.
    std::vector<AuditEntry> audit;

    bool& choice(ContinuityCapability capability);
    bool choice(ContinuityCapability capability) const;

    friend bool operator==(const ContinuityPrivacy&, const ContinuityPrivacy&) = default;
};

inline constexpr std::size_t kContinuityAuditLimit = 24;
// The settings document's member that holds the record.
inline constexpr std::string_view kContinuitySection = "continuity";
inline constexpr std::string_view kContinuityNotAnObject = "continuity policy is not an object";

// Appends one entry and keeps the newest kContinuityAuditLimit.
void push_capped_event(std::vector<AuditEntry>& audit,
                       std::optional<ContinuityCapability> capability, bool enabled,
                       std::uint64_t recorded_at_secs);

// The record in the settings document's "continuity" member. A missing member, or one that
// does not read (an unknown or repeated member, a value of the wrong kind), gives the default;
// an audit list longer than the limit keeps its newest entries.
ContinuityPrivacy read_continuity(const mirn::json::Value& settings_document);

// read_continuity of the document at `settings_path`; the default without a path or when the
// document cannot be loaded.
ContinuityPrivacy load_continuity(const std::optional<std::filesystem::path>& settings_path);

// The record as the JSON object of its section.
std::expected<mirn::json::Value::Object, std::string> continuity_section(
    const ContinuityPrivacy& continuity);

// Applies one change of a continuity control (`change.capability` none for the master switch)
// to the "continuity" section of the document at `settings_path`, or of the store's settings
// document without a path, and records it in the audit list. The section is read and written
// under the document's lock, so the choices another program stored meanwhile are kept; every
// other member of the document stays as it was. A section that read_continuity refuses is
// replaced only after the file has been moved aside. Answers the record as stored.
std::expected<ContinuityPrivacy, std::string> write_continuity(
    const AuditEntry& change, const std::optional<std::filesystem::path>& settings_path);

}  // namespace settings
