#pragma once

// For the implementation files of os_actions only: the microphone half of the privacy status,
// read from the audio graph by both backends.

#include "os_actions/privacy/privacy.hpp"

namespace mirn::os_actions::privacy::microphone {

// Sets the microphone mute from the default source and puts the recording streams first among
// the active uses; an unreadable graph leaves the mute unavailable.
void add_status(PrivacyStatus& status);

}  // namespace mirn::os_actions::privacy::microphone
