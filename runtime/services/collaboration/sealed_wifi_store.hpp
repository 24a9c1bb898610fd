#pragma once

// The Wi-Fi passwords one certified device sealed for the others, kept beside the identity's
// fleet ("wifi-continuity/<identity id>.json" in the identity folder), which travels between the
// person's devices as the fleet does. A JSON array of entries
//   {"network": text, "class": 0 or 1, "sender": 64 hex digits,
//    "boxes": [{"device": 64 hex digits, "nonce": 48 hex digits, "sealed": hex}]}
// one per network and class: the sending device's key, and one box per receiving device. Only
// boxes are stored: no password in the clear, none sealed for the device that sent it. Written
// atomically with mode 0600 under a lock beside the file.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collaboration/wifi_continuity.hpp"
#include "user_identity/device_box.hpp"
#include "user_identity/records.hpp"

namespace mirn::collaboration::broker {

struct SealedWifi {
    std::string network;
    NetworkClass network_class = 0;
    user_identity::PublicKey sender{};
    std::vector<std::pair<user_identity::PublicKey, user_identity::device_box::Box>> boxes;
};

std::filesystem::path sealed_wifi_path(const std::filesystem::path& identity_dir,
                                       std::string_view identity_id);

// The entry of `network` and `network_class`; none when there is none (or no store yet). A store
// that is there but not as this service writes it is an error: none of it is trusted.
std::expected<std::optional<SealedWifi>, std::string> find_sealed_wifi(
    const std::filesystem::path& store, std::string_view network, NetworkClass network_class);

// Puts `entry` in place of the entry of its network and class, keeping every other entry.
std::expected<void, std::string> put_sealed_wifi(const std::filesystem::path& store,
                                                 const SealedWifi& entry);

}  // namespace mirn::collaboration::broker
