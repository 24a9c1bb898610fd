#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "os_actions/error.hpp"

// Device firmware: the updates on offer, what was installed before, and installation.
namespace mirn::os_actions::firmware {

struct FirmwareUpdate {
    std::string device_id;
    std::string device_name;
    // What must hold before installing ("AC power must be connected" ...).
    std::vector<std::string> conditions;
    std::optional<std::string> current_version;
    std::optional<std::string> target_version;
    std::optional<std::string> description;
    bool restart_required = false;
};

struct FirmwareHistoryEntry {
    std::string device_name;
    // "success", "failed" ...
    std::string state;
    std::optional<std::string> previous_version;
    std::optional<std::string> installed_version;
    std::optional<std::string> error;
};

struct InstallStarted {
    std::uint32_t count = 0;
};
struct InstallProgress {
    std::string message;
    std::uint8_t percent = 0;
};
struct InstallFinished {
    bool restart_required = false;
};
struct InstallFailed {
    std::string message;
};
using InstallEvent = std::variant<InstallStarted, InstallProgress, InstallFinished, InstallFailed>;

// The events of one installation, produced while it runs. It ends with InstallFinished or
// InstallFailed and then closes. Dropping the stream lets the installation finish without waiting
// between steps: firmware that started writing is never left half written.
class FirmwareInstallStream {
  public:
    struct State;
    explicit FirmwareInstallStream(std::shared_ptr<State> state);
    FirmwareInstallStream(FirmwareInstallStream&&) noexcept;
    FirmwareInstallStream& operator=(FirmwareInstallStream&&) noexcept;
    ~FirmwareInstallStream();

    // The next event without waiting; none when no event is waiting.
    std::optional<InstallEvent> try_next();
    // No event is waiting and none will come.
    bool closed() const;

  private:
    std::shared_ptr<State> state_;
};

// Downloads the current firmware metadata; needs an internet connection.
std::expected<void, Error> refresh_firmware_metadata();
std::expected<std::vector<FirmwareUpdate>, Error> get_firmware_updates();
// Newest first.
std::expected<std::vector<FirmwareHistoryEntry>, Error> get_firmware_history();
// Checks every update's conditions first; nothing starts when one fails.
std::expected<FirmwareInstallStream, Error> start_firmware_install(
    const std::vector<FirmwareUpdate>& updates);

// The pause between two progress steps of an installation.
inline constexpr std::chrono::milliseconds kInstallStep{80};

}  // namespace mirn::os_actions::firmware
