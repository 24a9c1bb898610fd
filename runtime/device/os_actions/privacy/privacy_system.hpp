#pragma once

// For privacy_backend.cpp and the tests: the privacy status of the machine
// itself. Linux reports no kill switch for cameras or microphones in a form common to all
// machines, so both read "no kill switch"; the camera is read from the video capture devices the
// kernel lists, its users from the processes holding one open, and the microphone's mute and
// users from the audio graph.

#include <filesystem>
#include <string>
#include <vector>

#include "os_actions/privacy/privacy_backend.hpp"

namespace mirn::os_actions::privacy::system {

// The machine's status from what the two below read and the audio graph, into the backend table.
void fill(Backend& slots);

// True when `video4linux` (the kernel's class folder of video devices) lists a capture device:
// a node with index 0, the first node of its device (a camera's metadata node has index 1).
bool camera_present(const std::filesystem::path& video4linux);

// The names of the programs that hold a video device open, from `proc` (the process folder),
// each once, in the order found. Processes this user may not look into are passed over.
std::vector<std::string> camera_users(const std::filesystem::path& proc);

}  // namespace mirn::os_actions::privacy::system
