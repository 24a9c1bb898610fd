#pragma once

// For the network backend's own files and their tests: airplane mode on the machine, which is the
// kernel's radio kill switches (rfkill) rather than any one service's radio: on when every radio
// the kernel lists (Wi-Fi, mobile broadband, Bluetooth and any other) is blocked by software, so
// Wi-Fi turned off alone is not airplane mode. The state is read from the kernel's rfkill class
// folder, which everyone may read; it is changed through the kernel's rfkill device, which the
// login manager opens to the person at the seat, with one request for every radio at once.

#include <expected>
#include <filesystem>

#include "os_actions/error.hpp"

namespace mirn::os_actions::network::rfkill {

struct Paths {
    // One folder per radio, each holding its "type" and its "soft" and "hard" block.
    std::filesystem::path class_folder;
    // Where a change of the radios is written.
    std::filesystem::path device;
};

// /sys/class/rfkill and /dev/rfkill, unless MIRN_RFKILL_CLASS or MIRN_RFKILL_DEVICE name others:
// tests point them at a folder of their own, so that no test ever reads or blocks the machine's
// radios.
Paths machine_paths();

// True when every radio is blocked by software; false when one is not (even if another cannot be
// read), or when the kernel lists none (no class folder at all). An error says why the state
// cannot be told.
std::expected<bool, Error> airplane_mode(const std::filesystem::path& class_folder);

// Blocks every radio at once, or unblocks them all; a radio a hardware switch holds stays off.
std::expected<void, Error> set_airplane_mode(bool enabled, const std::filesystem::path& device);

}  // namespace mirn::os_actions::network::rfkill
