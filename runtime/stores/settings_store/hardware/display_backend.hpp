#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "settings_store/hardware/display_config.hpp"
#include "settings_store/hardware/display_snapshot.hpp"
#include "settings_store/hardware/display_transaction.hpp"

namespace mirn::settings_store::hardware {

// Where the display records come from: the simulated device, or a compositor. Called from any
// thread.
class DisplayBackend {
  public:
    virtual ~DisplayBackend() = default;
    virtual DisplayHardwareSnapshot snapshot() const = 0;
    virtual DisplayConfig config() const = 0;

    // The display transaction (display_transaction.hpp); the backend answers for the restore
    // at the deadline. A backend without transactions has no record and refuses requests.
    virtual std::optional<DisplayTransaction> transaction() const;
    virtual std::expected<void, std::string> request_transaction(const DisplayConfig& config) const;
    virtual std::expected<void, std::string> confirm_transaction(std::uint64_t id) const;
    virtual std::expected<void, std::string> revert_transaction(std::uint64_t id) const;
    // None: nothing tells when the snapshot changed.
    virtual std::optional<std::filesystem::path> snapshot_path() const;
    // Moves on whenever the backend's own view of the displays changed; 0 for a backend whose
    // changes show only through `snapshot_path`.
    virtual std::uint64_t generation() const;
};

// Makes `backend` the source of DisplayHardwareSnapshot::load and DisplayConfig::load; null
// restores the default: the simulated device (SimDisplayBackend) when the process uses one,
// else the X server named by DISPLAY through RandR (RandrDisplayBackend), else the connectors
// the kernel lists, read only (DrmDisplayBackend).
void install_display_backend(std::shared_ptr<const DisplayBackend> backend);
std::shared_ptr<const DisplayBackend> installed_display_backend();

// The installed backend's generation (see DisplayBackend::generation).
std::uint64_t display_snapshot_generation();

}  // namespace mirn::settings_store::hardware
