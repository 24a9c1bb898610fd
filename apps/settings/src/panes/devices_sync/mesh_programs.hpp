#pragma once

// The programs the Devices & Sync pane runs. The shipped pane always uses these names: the bare
// "pkexec" is found through PATH like any bare name, while the absolute paths, and the program
// run under "pkexec", never come from the environment. Only tests hand the pane another table.

#include <string>
#include <string_view>

namespace settings::panes::devices_sync {

// Why nothing privileged runs on a simulated device.
inline constexpr std::string_view kSimulatedDeviceChangesNothing =
    "a simulated device changes nothing on this machine";

struct MeshPrograms {
    // Asks for administrator approval, then runs `home_peer_control` as root.
    std::string privilege = "pkexec";
    // The privileged home-peer control program: policy, enrolment and device approval.
    std::string home_peer_control = "/usr/libexec/mirn-home-peer-control";
    // Nearby discovery of a new home server or personal device, run as the person.
    std::string enroll = "/usr/bin/mirn-enroll";
    // Home-server status, rename, removal and retried removals, run as the person.
    std::string relay_admin = "/usr/bin/mirn-relay-admin";
    // False on a simulated device: the home-peer control changes this machine as root, and the
    // relay program's renames and removals change the person's real home server; a simulated
    // device (tests, the demo) reaches neither. Discovery and status checks only read.
    bool privileged = true;
};

}  // namespace settings::panes::devices_sync
