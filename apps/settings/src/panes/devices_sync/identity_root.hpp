#pragma once

// Where this device's identity files lie. The root reaches a program run as root (the policy
// helper's "--identity-root"), so outside text is taken only when it is an absolute path.

#include <array>
#include <filesystem>

namespace settings::panes::devices_sync {

// The first that applies, evaluated anew each time:
//   1. $MIRN_IDENTITY_ROOT when set, non-empty and absolute;
//   2. "/var/lib/mirn" when "/var/lib/mirn/device" is a folder;
//   3. the data home joined with "mirn".
std::filesystem::path identity_root();

// The root's key files: public key, private key, device key pair, device certificate.
std::array<std::filesystem::path, 4> identity_key_paths(const std::filesystem::path& root);

}  // namespace settings::panes::devices_sync
