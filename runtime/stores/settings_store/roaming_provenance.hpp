#pragma once

// The roaming provenance record: which source and revision each roaming setting and saved Wi-Fi
// profile was taken from, and which other sources disagreed. The settings sync service writes
// it as "roaming-provenance.json" in the settings configuration folder:
//
//   {"settings": [{"key": "appearance.theme",
//                  "decision": {"source": "Laptop", "revision": 12,
//                               "conflicts": [{"name": "Phone"}]}}],
//    "wifi": [{"network": "Home", "kind": "WPA3",
//              "decision": {"source": "Laptop", "revision": 3, "conflicts": []}}]}
//
// Read strictly: an unknown, repeated or missing member fails the read.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::settings_store {

struct ConflictingSource {
    std::string name;
};

struct ProvenanceDecision {
    std::string source;
    std::uint64_t revision = 0;
    std::vector<ConflictingSource> conflicts;
};

struct SettingDecision {
    std::string key;
    ProvenanceDecision decision;
};

struct WifiDecision {
    std::string network;
    std::string kind;
    ProvenanceDecision decision;
};

struct ProvenanceError {
    std::string text;
};

struct RoamingProvenance {
    std::vector<SettingDecision> settings;
    std::vector<WifiDecision> wifi;

    static std::expected<RoamingProvenance, ProvenanceError> load_at(
        const std::filesystem::path& path);
};

inline auto json_record(std::type_identity<ConflictingSource>) {
    using namespace mirn::json;
    return record<ConflictingSource>("ConflictingSource", field("name", &ConflictingSource::name))
        .strict();
}
inline auto json_record(std::type_identity<ProvenanceDecision>) {
    using namespace mirn::json;
    using D = ProvenanceDecision;
    return record<D>("ProvenanceDecision", field("source", &D::source),
                     field("revision", &D::revision), field("conflicts", &D::conflicts))
        .strict();
}
inline auto json_record(std::type_identity<SettingDecision>) {
    using namespace mirn::json;
    return record<SettingDecision>("SettingDecision", field("key", &SettingDecision::key),
                                   field("decision", &SettingDecision::decision))
        .strict();
}
inline auto json_record(std::type_identity<WifiDecision>) {
    using namespace mirn::json;
    return record<WifiDecision>("WifiDecision", field("network", &WifiDecision::network),
                                field("kind", &WifiDecision::kind),
                                field("decision", &WifiDecision::decision))
        .strict();
}
inline auto json_record(std::type_identity<RoamingProvenance>) {
    using namespace mirn::json;
    return record<RoamingProvenance>("RoamingProvenance",
                                     field("settings", &RoamingProvenance::settings),
                                     field("wifi", &RoamingProvenance::wifi))
        .strict();
}

namespace roaming_provenance {

// config_path("roaming-provenance.json"); none without a configuration folder.
std::optional<std::filesystem::path> path();

}  // namespace roaming_provenance
}  // namespace mirn::settings_store
