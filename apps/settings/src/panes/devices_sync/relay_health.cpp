/*
 * Decides how the local relay is doing from its metrics file's age and contents and, for an
 * always-on device with full replication, from its replication status file. It also words a home
 * peer's last contact time. The checks run in order and the first one that fails decides the
 * result. A missing or stale metrics file, or relay_up not true, gives Offline. Other roles give
 * Online. A status that is missing, stale or not ready gives Syncing.
 */
#include "panes/devices_sync/relay_health.hpp"

#include <filesystem>
#include <system_error>

#include "atomic_file/safe_read.hpp"
#include "json/json.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace relay = mirn::relay_protocol;
using std::chrono::system_clock;

// Both limits are five seconds. kFresh is compared against the metrics file's write time; kFreshMs
// is compared against the millisecond stamp inside the status file.
constexpr auto kFresh = std::chrono::seconds(5);
constexpr std::int64_t kFreshMs = 5000;

// The relay writes these files; whatever stands at their place is read within bounds.
std::optional<mirn::json::Value> read_json(const std::filesystem::path& path) {
    auto text = mirn::atomic_file::read_document(path);
    // A read error and an absent document both give none, so callers treat them alike.
    if (!text || !*text) return std::nullopt;
    auto value = mirn::json::read<mirn::json::Value>(**text);
    if (!value) return std::nullopt;
    return std::move(*value);
}

std::int64_t millis_since_epoch(system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

}  // namespace

RelayHealth relay_health_state(const relay::RelayConfig& config, system_clock::time_point now) {
    const std::filesystem::path metrics = config.metrics_dir / "metrics.json";
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(metrics, error);
    if (error) return RelayHealth::Offline;
    // The file clock is converted to the system clock so it can be compared with now. A write time
    // ahead of now gives a negative age and counts as fresh.
    const auto written = std::chrono::time_point_cast<system_clock::duration>(std::chrono::file_clock::to_sys(modified));
    if (now - written > kFresh) return RelayHealth::Offline;
    const auto document = read_json(metrics);
    const mirn::json::Value* up = document ? document->find("relay_up") : nullptr;
    if (up == nullptr || up->as_bool() == nullptr || !*up->as_bool()) return RelayHealth::Offline;
    if (config.role != relay::DeviceRole::always_on || !config.full_replication) {
        return RelayHealth::Online;
    }
    const auto status = read_json(config.replication_status_file);
    if (!status || status->as_object() == nullptr) return RelayHealth::Syncing;
    const std::int64_t now_ms = millis_since_epoch(now);
    bool fresh = true;
    // Before the epoch, now_ms is negative and freshness is not checked. A missing or non-unsigned
    // updated_at_ms reads as 0 and is therefore stale. For example, now 10000 and updated 4000
    // give an age of 6000, which is above 5000, so the status is not fresh.
    if (now_ms >= 0) {
        const mirn::json::Value* updated = status->find("updated_at_ms");
        const std::uint64_t updated_ms =
            updated != nullptr && updated->as_unsigned() != nullptr ? *updated->as_unsigned() : 0;
        const std::uint64_t present = static_cast<std::uint64_t>(now_ms);
        // A stamp ahead of now counts as fresh, because the age is never computed by subtraction
        // in that case.
        fresh = present <= updated_ms || present - updated_ms <= static_cast<std::uint64_t>(kFreshMs);
    }
    const mirn::json::Value* state = status->find("state");
    const mirn::json::Value* full = status->find("full_content_replication");
    const bool ready = state != nullptr && state->as_string() != nullptr &&
                       *state->as_string() == "ready" && full != nullptr &&
                       full->as_bool() != nullptr && *full->as_bool();
    return ready && fresh ? RelayHealth::Ready : RelayHealth::Syncing;
}

std::string last_seen_text(std::uint64_t last_ms, system_clock::time_point now) {
    const std::int64_t now_ms = millis_since_epoch(now);
    if (now_ms < 0) return "Offline \u00b7 Last seen just now";
    const std::uint64_t present = static_cast<std::uint64_t>(now_ms);
    // Ages round down to whole units: 59999 ms is "just now", 150000 ms is "2 min ago", and
    // 7200000 ms is "2 h ago". A last_ms in the future gives age 0.
    const std::uint64_t age = present > last_ms ? present - last_ms : 0;
    if (age < 60'000) return "Offline \u00b7 Last seen just now";
    if (age < 3'600'000) return "Offline \u00b7 Last seen " + std::to_string(age / 60'000) + " min ago";
    return "Offline \u00b7 Last seen " + std::to_string(age / 3'600'000) + " h ago";
}

}  // namespace settings::panes::devices_sync
