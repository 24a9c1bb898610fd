/*
 * Gives each continuity capability its key, title and row text from one table indexed by its Id,
 * and keeps the ContinuityPrivacy record as strict JSON in the settings document's "continuity"
 * section. Every read goes through read_section, which turns the section value back into text,
 * parses it with the strict record and trims the audit to its newest entries. load_continuity does
 * that for a file on disk, read_continuity for a document already loaded. write_continuity runs
 * inside a document edit: stored_record reads what is stored, the change and its audit entry are
 * applied, and continuity_section turns the result back into the section's object.
 */
#include "preferences/continuity_privacy.hpp"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "atomic_file/kept_reading.hpp"
#include "json/json.hpp"
#include "settings_store/document_edit.hpp"
#include "settings_store/settings_document.hpp"

namespace settings {
namespace {

struct CapabilityText {
    std::string_view key;
    std::string_view title;
    std::string_view description;
};

// Indexed by ContinuityCapability::Id.
constexpr std::array<CapabilityText, 9> kCapabilities = {{
    {"clipboard", "Clipboard", "Share copied text and images with the current certified device."},
    {"notifications", "Notifications",
     "Mirror notification content and actions to the current device."},
    {"wifi_settings", "Wi-Fi & settings", "Offer saved network and compatible personal settings."},
    {"media", "Media", "Continue playback and expose media transport controls."},
    {"display_input", "Display & input",
     "Allow this device to extend a display or accept remote input."},
    {"file_transfer", "File transfer",
     "Accept explicit file sends between your certified devices."},
    {"realtime_sessions", "Realtime sessions",
     "Hand off active calls and other live app sessions."},
    {"typed_gamepad", "Typed gamepad forwarding",
     "Forward typed gamepad events, never an untyped input stream."},
    {"app_continuations", "App continuations",
     "Offer app placement and bounded resume state to your certified devices."},
}};

// Built at compile time in Id order, so an unknown-key message lists all nine accepted keys.
constexpr std::array<std::string_view, 9> capability_keys() {
    std::array<std::string_view, 9> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = kCapabilities[i].key;
    return keys;
}

// The audit is appended at the back, so erasing from the front drops the oldest: 30 entries with a
// limit of 24 lose the first 6. A list at or under the limit is left alone.
void keep_newest(std::vector<AuditEntry>& audit) {
    if (audit.size() <= kContinuityAuditLimit) return;
    audit.erase(audit.begin(),
                audit.begin() + static_cast<std::ptrdiff_t>(audit.size() - kContinuityAuditLimit));
}

}  // namespace
}  // namespace settings

// A capability is its key as a JSON string; any other text is refused.
template <>
struct mirn::json::Codec<settings::ContinuityCapability> {
    static std::string expecting() { return "a continuity capability key"; }
    static bool read(Reader& r, settings::ContinuityCapability& out) {
        // Anything that is not a JSON string (a number, null, an object) is refused as a wrong
        // type before any key is looked at.
        if (r.peek() != Kind::string) return r.fail_invalid_type(expecting());
        std::string_view key;
        if (!r.read_string_view(key)) return false;
        const auto capability = settings::ContinuityCapability::from_key(key);
        if (!capability) {
            // static constexpr, so the key list exists once and is not rebuilt per failed read.
            static constexpr auto kKeys = settings::capability_keys();
            // The comparison in from_key is exact, so "Clipboard" or "clipboard " is refused here
            // with the list of valid keys.
            return r.fail_value(message::unknown_variant(key, kKeys));
        }
        out = *capability;
        return true;
    }
    static void write(Writer& w, settings::ContinuityCapability capability) {
        // The inverse of read: the key written is one from_key maps back to the same capability.
        w.string(capability.key());
    }
};

namespace settings {

// The three accessors index kCapabilities by id_, so the table's rows must stay in the enum's
// order.
std::string_view ContinuityCapability::key() const { return kCapabilities[id_].key; }
std::string_view ContinuityCapability::title() const { return kCapabilities[id_].title; }
std::string_view ContinuityCapability::description() const {
    return kCapabilities[id_].description;
}

// A linear, case-sensitive scan over the nine keys; an empty or unknown key gives none.
std::optional<ContinuityCapability> ContinuityCapability::from_key(std::string_view key) {
    for (const ContinuityCapability capability : all()) {
        if (capability.key() == key) return capability;
    }
    return std::nullopt;
}

// The same order as the Id enumerators, so all()[i].id() equals i.
const std::array<ContinuityCapability, 9>& ContinuityCapability::all() {
    static constexpr std::array<ContinuityCapability, 9> kAll = {
        clipboard,         notifications, wifi_settings,     media, display_input, file_transfer,
        realtime_sessions, typed_gamepad, app_continuations,
    };
    return kAll;
}

// Answers a reference to the capability's field, so write_continuity can assign a change through
// it.
bool& ContinuityPrivacy::choice(ContinuityCapability capability) {
    switch (capability.id()) {
        case ContinuityCapability::clipboard:
            return clipboard;
        case ContinuityCapability::notifications:
            return notifications;
        case ContinuityCapability::wifi_settings:
            return wifi_settings;
        case ContinuityCapability::media:
            return media;
        case ContinuityCapability::display_input:
            return display_input;
        case ContinuityCapability::file_transfer:
            return file_transfer;
        case ContinuityCapability::realtime_sessions:
            return realtime_sessions;
        case ContinuityCapability::typed_gamepad:
            return typed_gamepad;
        case ContinuityCapability::app_continuations:
            return app_continuations;
    }
    return clipboard;  // every Id is handled above
}

// Reuses the mutable switch; the const_cast only serves to read the bool, never to write it.
bool ContinuityPrivacy::choice(ContinuityCapability capability) const {
    return const_cast<ContinuityPrivacy&>(*this).choice(capability);
}

// Both records are read strictly: an unknown or repeated member makes them unreadable.
inline auto json_record(std::type_identity<AuditEntry>) {
    using namespace mirn::json;
    using A = AuditEntry;
    // Unlike the ContinuityPrivacy fields below, none of these members is given an or_value
    // default.
    return record<A>("AuditEntry", field("recorded_at_secs", &A::recorded_at_secs),
                     field("capability", &A::capability), field("enabled", &A::enabled))
        .strict();
}

inline auto json_record(std::type_identity<ContinuityPrivacy>) {
    using namespace mirn::json;
    using C = ContinuityPrivacy;
    // Each member falls back to false or an empty audit when missing, so a section written with
    // fewer members still reads; strict() still refuses unknown names, and one unreadable audit
    // entry refuses the whole section.
    return record<C>("ContinuityPrivacy", field("enabled", &C::enabled).or_value(false),
                     field("clipboard", &C::clipboard).or_value(false),
                     field("notifications", &C::notifications).or_value(false),
                     field("wifi_settings", &C::wifi_settings).or_value(false),
                     field("media", &C::media).or_value(false),
                     field("display_input", &C::display_input).or_value(false),
                     field("file_transfer", &C::file_transfer).or_value(false),
                     field("realtime_sessions", &C::realtime_sessions).or_value(false),
                     field("typed_gamepad", &C::typed_gamepad).or_value(false),
                     field("app_continuations", &C::app_continuations).or_value(false),
                     field("audit", &C::audit).or_value({}))
        .strict();
}

void push_capped_event(std::vector<AuditEntry>& audit,
                       std::optional<ContinuityCapability> capability, bool enabled,
                       std::uint64_t recorded_at_secs) {
    // Push first, then trim, so after the call the list is at most the limit even if it was longer
    // before.
    audit.push_back(AuditEntry{recorded_at_secs, capability, enabled});
    keep_newest(audit);
}

namespace {

// The record `section` holds; the reader's refusal otherwise.
std::expected<ContinuityPrivacy, std::string> read_section(const mirn::json::Value& section) {
    // The section is written back to text because read<> parses text; a failure to write passes
    // its message on.
    const auto text = mirn::json::write_strict(section);
    if (!text) return std::unexpected(text.error().message);
    auto continuity = mirn::json::read<ContinuityPrivacy>(*text);
    if (!continuity) return std::unexpected(continuity.error().message);
    // A stored list longer than the limit reads as its newest kContinuityAuditLimit entries.
    keep_newest(continuity->audit);
    return *std::move(continuity);
}

// The record stored in the edit's document. One the reader refuses showed the defaults and
// holds the person's choices and audit all the same: the file is moved aside before the
// section is written again, and the change starts from the defaults.
ContinuityPrivacy stored_record(mirn::settings_store::DocumentEdit& edit) {
    const mirn::json::Value* stored = edit.member(kContinuitySection);
    // A missing or null section is not a refusal: it gives the defaults and leaves no note.
    if (stored == nullptr || stored->is_null()) return {};
    auto read = read_section(*stored);
    if (read) return *std::move(read);
    // Only a section that is present and fails to read reaches here; its error text is moved into
    // the note.
    edit.note_refused(kContinuitySection, std::move(read.error()));
    return {};
}

}  // namespace

ContinuityPrivacy read_continuity(const mirn::json::Value& settings_document) {
    const mirn::json::Value* section = settings_document.find(kContinuitySection);
    if (section == nullptr) return {};
    // Any refusal gives the defaults here and its message is dropped, unlike stored_record, which
    // notes it.
    return read_section(*section).value_or(ContinuityPrivacy{});
}

ContinuityPrivacy load_continuity(const std::optional<std::filesystem::path>& settings_path) {
    // Without a path this answers the defaults; unlike write_continuity, it does not fall back to
    // the store's own document.
    if (!settings_path) return {};
    // Read again only when the document changed: a large one held the page for seconds.
    static auto& kept =
        *new mirn::atomic_file::KeptReading<ContinuityPrivacy>;  // see kept_reading.hpp
    return *kept.get(*settings_path, [&] {
        const auto document = mirn::settings_store::load_at(*settings_path);
        // A document that fails to load gives the defaults, the same as a missing section.
        return document ? read_continuity(*document) : ContinuityPrivacy{};
    });
}

std::expected<mirn::json::Value::Object, std::string> continuity_section(
    const ContinuityPrivacy& continuity) {
    mirn::json::Value value = mirn::json::to_value(continuity);
    const mirn::json::Value::Object* object = value.as_object();
    // A record whose value is not an object is reported as kContinuityNotAnObject instead of being
    // written as the section.
    if (object == nullptr) return std::unexpected(std::string(kContinuityNotAnObject));
    return *object;
}

std::expected<ContinuityPrivacy, std::string> write_continuity(
    const AuditEntry& change, const std::optional<std::filesystem::path>& settings_path) {
    // Filled inside apply and answered only when the whole edit succeeds.
    ContinuityPrivacy written;
    // The change lands on the record as stored under the lock, not on the page's copy: a choice
    // another program made meanwhile stays.
    const auto apply = [&](mirn::settings_store::DocumentEdit& edit)
        -> std::expected<void, std::string> {
        written = stored_record(edit);
        // A capability change sets only that choice: {capability: media, enabled: true} sets
        // written.media and leaves enabled as stored.
        if (change.capability) {
            written.choice(*change.capability) = change.enabled;
        } else {
            written.enabled = change.enabled;
        }
        // Every change is audited, even one that sets a value it already held.
        push_capped_event(written.audit, change.capability, change.enabled,
                          change.recorded_at_secs);
        auto section = continuity_section(written);
        if (!section) return std::unexpected(std::move(section.error()));
        return edit.set(kContinuitySection, mirn::json::Value(*std::move(section)));
    };
    // With a path the edit works on that file; without one, on the store's settings document.
    auto edited = settings_path ? mirn::settings_store::edit_document_at(*settings_path, apply)
                                : mirn::settings_store::edit_document(apply);
    // On failure written is not answered, even when apply already filled it.
    if (!edited) return std::unexpected(std::move(edited.error()));
    return written;
}

}  // namespace settings
