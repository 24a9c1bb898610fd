// Goals: the fleet check with 64 certificates and 64 revocations under 10 ms; the pane's state
// with a fleet of 50 under 15 ms.
#include <benchmark/benchmark.h>

#include "device_fleet/fleet_check.hpp"
#include "mirn_user_identity_testing/fleet_folders.hpp"
#include "panes/devices_sync/mesh_state.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace identity = mirn::user_identity;
using identity::testing::Issuer;
using identity::testing::KeyPair;

// Writes one identity "me" whose issuer signs a certificate for each device key, seeded 1 to
// devices, and revokes the first `revocations` of them. The device key written is seed 1, the key
// of the first certificate. With 64 of 64 this device's own certificate is revoked too.
void arrange(mirn::user_identity::testing::FleetFolders& folders, int devices, int revocations) {
    const Issuer issuer;
    identity::StoredFleet fleet{1, "me", {}, {}};
    for (int i = 0; i < devices; ++i) {
        const KeyPair device = KeyPair::from_seed(static_cast<std::uint8_t>(i + 1));
        fleet.certificates.push_back(issuer.cert(device.public_key, "Device " + std::to_string(i)));
        if (i < revocations) fleet.revocations.push_back(issuer.revocation(device.public_key));
    }
    folders.write_identities({{"me", issuer.public_key(), true}});
    folders.write_fleet("me", fleet);
    folders.write_device_key(KeyPair::from_seed(1));
}

// Every certificate revoked, so the check matches all 64 revocations.
void FleetCheck64(benchmark::State& state) {
    mirn::user_identity::testing::FleetFolders folders;
    arrange(folders, 64, 64);
    for (auto _ : state) {
        auto rows = fleet_certificate_rows();
        if (!rows) state.SkipWithError(rows.error().text.c_str());
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(FleetCheck64)->Unit(benchmark::kMillisecond);

// No revocations here, so all 50 certificates stand when the pane state loads.
void PaneStateWithFleet50(benchmark::State& state) {
    mirn::user_identity::testing::FleetFolders folders;
    arrange(folders, 50, 0);
    for (auto _ : state) benchmark::DoNotOptimize(load_mesh_state());
}
BENCHMARK(PaneStateWithFleet50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::devices_sync
