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

namespace settings_store::hardware {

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
};

// Makes `backend` the source of DisplayHardwareSnapshot::load and DisplayConfig::load; null
// restores the default, the simulated device (SimDisplayBackend).
void install_display_backend(std::shared_ptr<const DisplayBackend> backend);
std::shared_ptr<const DisplayBackend> installed_display_backend();

}  // namespace settings_store::hardware
