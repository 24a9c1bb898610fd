#pragma once

// For the implementation files of os_actions only: firmware on the machine, through fwupd on the
// system bus and its client fwupdmgr, which fetches what the service is to install.

#include "os_actions/firmware/firmware.hpp"

namespace mirn::os_actions::firmware::system {

std::expected<void, Error> refresh_firmware_metadata();
std::expected<std::vector<FirmwareUpdate>, Error> get_firmware_updates();
std::expected<std::vector<FirmwareHistoryEntry>, Error> get_firmware_history();
std::expected<FirmwareInstallStream, Error> start_firmware_install(
    const std::vector<FirmwareUpdate>& updates);

}  // namespace mirn::os_actions::firmware::system
