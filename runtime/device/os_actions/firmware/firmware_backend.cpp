#include "os_actions/firmware/firmware_backend.hpp"

#include "os_actions/device_backend.hpp"
#include "os_actions/firmware/firmware_simulated.hpp"
#include "os_actions/firmware/fwupd.hpp"

// Every firmware operation goes to the backend chosen for the process: fwupd on the machine, or
// the simulated device when one was asked for.
namespace mirn::os_actions::firmware {

const Backend& backend(Device device) {
    return backend_of<Backend>(device, {simulated::fill}, {system::fill});
}

std::expected<void, Error> refresh_firmware_metadata() {
    return backend().refresh_firmware_metadata();
}

std::expected<std::vector<FirmwareUpdate>, Error> get_firmware_updates() {
    return backend().get_firmware_updates();
}

std::expected<std::vector<FirmwareHistoryEntry>, Error> get_firmware_history() {
    return backend().get_firmware_history();
}

std::expected<FirmwareInstallStream, Error> start_firmware_install(
    const std::vector<FirmwareUpdate>& updates) {
    if (updates.empty()) {
        return std::unexpected(
            Error{ErrorKind::Invalid, "there are no firmware updates to install"});
    }
    return backend().start_firmware_install(updates);
}

}  // namespace mirn::os_actions::firmware
