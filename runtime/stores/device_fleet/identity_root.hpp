#pragma once

// Where this device's identity files lie. The root also reaches a program run as root (the
// policy helper's "--identity-root"), so it is always handed on as an absolute path.

#include <array>
#include <filesystem>

namespace mirn::device_fleet {

// The first that applies, evaluated anew each time:
//   1. $MIRN_IDENTITY_ROOT whenever set, a relative one taken from the current folder;
//   2. "/var/lib/mirn" when "/var/lib/mirn/device" is a folder;
//   3. the data home joined with "mirn".
std::filesystem::path identity_root();

// The root's key files: public key, private key, device key pair, device certificate.
std::array<std::filesystem::path, 4> identity_key_paths(const std::filesystem::path& root);

}  // namespace mirn::device_fleet
