#pragma once

// The texts of the privacy hardware rows, from the device's privacy status.

#include <cstdint>
#include <string_view>

#include "os_actions/privacy/privacy.hpp"

namespace settings::panes::permissions {

std::string_view kill_switch_text(mirn::os_actions::privacy::KillSwitch state, bool device_present);
std::string_view camera_text(const mirn::os_actions::privacy::PrivacyStatus& status);
std::string_view microphone_text(const mirn::os_actions::privacy::PrivacyStatus& status);
// "Listening allowed", "Muted" or "Unavailable".
std::string_view microphone_mute_text(mirn::os_actions::privacy::MicrophoneMute mute);
// "Using camera" or "Using microphone".
std::string_view active_use_text(const mirn::os_actions::privacy::ActiveUse& use);

}  // namespace settings::panes::permissions
