#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "settings_store/hardware/display_config.hpp"

namespace mirn::settings_store::hardware {

// The phases of a display transaction, by the byte value callers compare. 4 to 6 are final.
namespace transaction_phase {
inline constexpr std::uint8_t kRequested = 0;
inline constexpr std::uint8_t kAwaitingKeep = 1;
inline constexpr std::uint8_t kApplying = 2;
inline constexpr std::uint8_t kCommitting = 3;
inline constexpr std::uint8_t kKept = 4;
inline constexpr std::uint8_t kReverted = 5;
inline constexpr std::uint8_t kRejected = 6;
}  // namespace transaction_phase

// How long an applied configuration waits for Keep when the device names no other time.
inline constexpr std::uint64_t kDefaultConfirmTimeoutMs = 15000;

// The record of a pending (or the last finished) display change. The compositor applies the
// requested configuration, then waits for Keep until the deadline; without Keep in time the
// previous configuration comes back. The restore belongs to the backend, not to any window: it
// happens at the deadline, or at the next load by any process when none was running then.
struct DisplayTransaction {
    std::uint64_t id = 0;
    std::uint8_t phase = transaction_phase::kRequested;
    // A status while the change is applied; the reason when it was rejected.
    std::optional<std::string> message = std::nullopt;
    // When the previous configuration comes back, in milliseconds on unix_ms().
    std::optional<std::uint64_t> deadline_ms = std::nullopt;

    // The record on the installed backend; none when there is none.
    static std::optional<DisplayTransaction> load();
    // Asks for `config` to be applied. A configuration the outputs cannot take ends the new
    // record rejected; the error is only for a request that could not be recorded at all.
    static std::expected<void, std::string> request(const DisplayConfig& config);
    // Keep, or go back to the previous configuration now; both only while this record waits
    // for Keep.
    std::expected<void, std::string> request_confirmation() const;
    std::expected<void, std::string> request_revert() const;

    bool operator==(const DisplayTransaction&) const = default;
};

// The wall clock in milliseconds since the Unix epoch; 0 before it.
std::uint64_t unix_ms();

// The file whose modification time tells that the display snapshot may have changed; none when
// the backend has no such file.
std::optional<std::filesystem::path> display_snapshot_path();

}  // namespace mirn::settings_store::hardware
