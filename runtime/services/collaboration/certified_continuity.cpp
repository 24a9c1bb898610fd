#include "collaboration/certified_continuity.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "collaboration/sealed_wifi_store.hpp"
#include "device_fleet/fleet_check.hpp"
#include "device_fleet/identity_root.hpp"
#include "os_actions/network/network.hpp"
#include "rt/overloaded.hpp"
#include "user_identity/device_box.hpp"
#include "user_identity/persist.hpp"

namespace mirn::collaboration::broker::certified {
namespace {

namespace fleet = mirn::device_fleet;
namespace box = mirn::user_identity::device_box;
namespace network = mirn::os_actions::network;
using mirn::user_identity::PublicKey;
using mirn::user_identity::persist::DeviceSigningKey;

// This device and the others of the person's fleet, as far as they can be sealed for.
struct CertifiedDevices {
    std::filesystem::path store;
    DeviceSigningKey own;
    bool own_certified = false;     // in the fleet, not revoked
    std::vector<PublicKey> others;  // certified, not revoked, not this device
};

// No identity, or no fleet yet, means no certified device at all.
std::string reason(const fleet::FleetError& error) {
    if (error.kind == fleet::FleetError::Kind::not_found) {
        return std::string(text::kNoOtherCertifiedDevice);
    }
    return std::string(text::kFleetUnreadable) + error.text;
}

// The verified fleet of the active identity and this device's key pair; a failure is the text
// the reply carries.
std::expected<CertifiedDevices, std::string> certified_devices() {
    auto rows = fleet::fleet_certificate_rows();
    if (!rows) return std::unexpected(reason(rows.error()));
    auto active = fleet::active_identity();  // where its sealed passwords are kept
    if (!active) return std::unexpected(reason(active.error()));
    auto own = mirn::user_identity::persist::read_device_key(
        fleet::identity_key_paths(fleet::identity_root())[2]);
    if (!own) return std::unexpected(std::string(text::kFleetUnreadable) + own.error().text);
    CertifiedDevices devices{sealed_wifi_path(active->dir, active->identity.id), std::move(*own),
                             false, {}};
    const PublicKey own_key = devices.own.public_key();
    for (const fleet::FleetCertificateRow& row : *rows) {
        if (row.revoked) continue;
        if (row.device_public_key == own_key) {
            devices.own_certified = true;
        } else if (std::ranges::find(devices.others, row.device_public_key) ==
                   devices.others.end()) {
            devices.others.push_back(row.device_public_key);
        }
    }
    return devices;
}

std::expected<WifiContinuityReply, std::string> seal_for_others(const std::string& network,
                                                                NetworkClass network_class,
                                                                std::string_view passphrase,
                                                                const CertifiedDevices& devices) {
    SealedWifi entry{network, network_class, devices.own.public_key(), {}};
    for (const PublicKey& device : devices.others) {
        auto sealed = box::seal(devices.own, device, passphrase);
        if (!sealed) return Failed{sealed.error()};
        entry.boxes.emplace_back(device, std::move(*sealed));
    }
    if (auto stored = put_sealed_wifi(devices.store, entry); !stored) {
        return Failed{stored.error()};
    }
    return Sealed{network};
}

// Devices to seal for, or the reason there are none.
std::optional<Failed> nobody_to_seal_for(
    const std::expected<CertifiedDevices, std::string>& devices) {
    if (!devices) return Failed{devices.error()};
    if (!devices->own_certified) return Failed{std::string(text::kNotCertified)};
    if (devices->others.empty()) return Failed{std::string(text::kNoOtherCertifiedDevice)};
    return std::nullopt;
}

std::expected<WifiContinuityReply, std::string> seal(const Seal& request) {
    const auto devices = certified_devices();
    if (auto refused = nobody_to_seal_for(devices)) return *refused;
    return seal_for_others(request.network, request.network_class, request.passphrase.view(),
                           *devices);
}

std::expected<WifiContinuityReply, std::string> lookup(const Lookup& request) {
    const auto devices = certified_devices();
    if (auto refused = nobody_to_seal_for(devices)) return *refused;
    auto found = find_sealed_wifi(devices->store, request.network, request.network_class);
    if (!found) return Failed{found.error()};
    // Only what another certified device sealed for this one: a sender the fleet no longer
    // lists (or revoked) is not taken at its word.
    if (!*found || std::ranges::find(devices->others, (*found)->sender) == devices->others.end()) {
        return NotFound{};
    }
    const PublicKey own_key = devices->own.public_key();
    for (const auto& [device, sealed] : (*found)->boxes) {
        if (device != own_key) continue;
        auto opened = box::open(devices->own, (*found)->sender, sealed);
        if (!opened) return Failed{opened.error()};
        return Found{std::move(*opened)};
    }
    return NotFound{};
}

std::expected<WifiContinuityReply, std::string> share(const ShareProfile& request) {
    // Nobody to seal for: the saved password is not even asked for.
    const auto devices = certified_devices();
    if (auto refused = nobody_to_seal_for(devices)) return *refused;
    auto saved = network::saved_wifi_secret(request.profile);
    if (!saved) return Failed{saved.error().message};
    const NetworkClass network_class = saved->security == network::security_sae ? 1 : 0;
    auto sealed = seal_for_others(saved->ssid, network_class, saved->passphrase.view(), *devices);
    saved->passphrase.clear();
    if (sealed && std::holds_alternative<Sealed>(*sealed)) return Sealed{saved->name};
    return sealed;
}

}  // namespace

std::expected<WifiContinuityReply, std::string> call(const WifiContinuityRequest& request) {
    return std::visit(mirn::rt::Overloaded{
                          [](const Lookup& r) { return lookup(r); },
                          [](const Seal& r) { return seal(r); },
                          [](const ShareProfile& r) { return share(r); },
                      },
                      request);
}

}  // namespace mirn::collaboration::broker::certified
