/*
 * Reads the simulated device's privacy section for camera presence, kill switches and camera
 * users, then adds the microphone half from the audio graph.
 */
#include "os_actions/privacy/privacy_simulated.hpp"

#include "os_actions/device_access.hpp"
#include "os_actions/privacy/privacy_microphone.hpp"
#include "os_actions/privacy/privacy_record.hpp"

namespace mirn::os_actions::privacy::simulated {
namespace {

PrivacyStatus get_privacy_status() {
    PrivacyStatus status;
    auto hardware = detail::read_section<stored::Privacy>(
        "privacy", [&](const stored::Privacy& p) -> std::expected<void, Error> {
            status.camera_present = p.camera_present;
            status.camera_kill_switch = p.camera_kill_switch;
            status.microphone_kill_switch = p.microphone_kill_switch;
            for (const std::string& use : p.camera_uses) {
                status.active_uses.push_back(ActiveUse{use, use_camera});
            }
            return {};
        });
    // A section that cannot be read gives an all-default status with no microphone half either,
    // not a partly filled one.
    if (!hardware) return PrivacyStatus{};
    // Its recording streams are inserted ahead of the camera users added above.
    microphone::add_status(status);
    return status;
}

}  // namespace

void fill(Backend& slots) { slots.get_privacy_status = get_privacy_status; }

}  // namespace mirn::os_actions::privacy::simulated
