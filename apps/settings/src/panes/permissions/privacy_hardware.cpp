/*
 * Turns the raw privacy status values into the texts of the privacy hardware rows. The camera and
 * the microphone share one kill-switch mapping. The camera passes its own presence flag, while the
 * microphone's presence is taken from its mute value, so an unavailable mute also makes the
 * microphone read as absent.
 */
#include "panes/permissions/privacy_hardware.hpp"

namespace settings::panes::permissions {
namespace {

constexpr mirn::os_actions::privacy::MicrophoneMute kMuteUnavailable = 2;

}  // namespace

std::string_view kill_switch_text(mirn::os_actions::privacy::KillSwitch state,
                                  bool device_present) {
    switch (state) {
        case 0:
            // State 0 is the only one where presence matters: a present device reads as having no
            // reported switch, and a missing one as "Not available".
            return device_present ? "Present · no kill switch reported" : "Not available";
        case 1:
            return "Available";
        case 2:
            return "Blocked by software";
        // Any value other than 0, 1 or 2 lands here.
        default:
            return "Blocked by hardware";
    }
}

std::string_view camera_text(const mirn::os_actions::privacy::PrivacyStatus& status) {
    return kill_switch_text(status.camera_kill_switch, status.camera_present);
}

std::string_view microphone_text(const mirn::os_actions::privacy::PrivacyStatus& status) {
    // A mute of kMuteUnavailable passes false, so a state of 0 reads "Not available" rather than
    // "Present · no kill switch reported".
    return kill_switch_text(status.microphone_kill_switch,
                            status.microphone_mute != kMuteUnavailable);
}

std::string_view microphone_mute_text(mirn::os_actions::privacy::MicrophoneMute mute) {
    if (mute == 0) return "Listening allowed";
    if (mute == kMuteUnavailable) return "Unavailable";
    return "Muted";
}

std::string_view active_use_text(const mirn::os_actions::privacy::ActiveUse& use) {
    // Any kind other than use_microphone reads as the camera.
    return use.kind == mirn::os_actions::privacy::use_microphone ? "Using microphone"
                                                                 : "Using camera";
}

}  // namespace settings::panes::permissions
