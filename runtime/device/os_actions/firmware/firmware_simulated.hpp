#pragma once

// For the implementation files of os_actions only: firmware on the simulated device document,
// used when MIRN_DEVICE_STATE names one (tests, benchmarks, the demo).

#include "os_actions/firmware/firmware.hpp"

namespace mirn::os_actions::firmware::simulated {

std::expected<void, Error> refresh_firmware_metadata();
std::expected<std::vector<FirmwareUpdate>, Error> get_firmware_updates();
std::expected<std::vector<FirmwareHistoryEntry>, Error> get_firmware_history();
std::expected<FirmwareInstallStream, Error> start_firmware_install(
    const std::vector<FirmwareUpdate>& updates);

}  // namespace mirn::os_actions::firmware::simulated
