// Reading the Network page's status from NetworkManager (a mock on a system bus of the
// benchmark's own) against reading it from the simulated device. Both run on the pane's worker,
// never on the interface thread; the system read should stay within one 60 Hz frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "os_actions/network/network_backend.hpp"
#include "shared/mock_system_bus.hpp"
#include "sim_device/scoped_state.hpp"

namespace {

using mirn::os_actions::Device;

namespace network = mirn::os_actions::network;

// One iteration reads all five parts the page shows, one after another, so the time is their sum.
// The errors are checked in the order networks, profiles, radio, wired, vpns; the first failure
// ends the run with its message.
template <class Backend>
void read_status(benchmark::State& state) {
    for (auto _ : state) {
        auto networks = Backend::networks();
        auto profiles = Backend::profiles();
        auto radio = Backend::radio();
        auto wired = Backend::wired();
        auto vpns = Backend::vpns();
        for (const auto* error :
             {networks ? nullptr : &networks.error(), profiles ? nullptr : &profiles.error(),
              radio ? nullptr : &radio.error(), wired ? nullptr : &wired.error(),
              vpns ? nullptr : &vpns.error()}) {
            if (error != nullptr) {
                state.SkipWithError(error->message.c_str());
                return;
            }
        }
        // Only the network count is kept, which is enough to keep the reads from being dropped.
        benchmark::DoNotOptimize(networks->size());
    }
}

// System and Simulated differ only in the Device they pass, so both runs make the same calls. Each
// call looks up the backend anew, and that lookup is timed too.
struct System {
    static auto networks() { return network::backend(Device::system).list_wifi_networks(); }
    static auto profiles() {
        return network::backend(Device::system).list_saved_network_profiles();
    }
    static auto radio() { return network::backend(Device::system).get_radio_state(); }
    static auto wired() { return network::backend(Device::system).get_wired(); }
    static auto vpns() { return network::backend(Device::system).list_vpn_connections(); }
};

struct Simulated {
    static auto networks() { return network::backend(Device::simulated).list_wifi_networks(); }
    static auto profiles() {
        return network::backend(Device::simulated).list_saved_network_profiles();
    }
    static auto radio() { return network::backend(Device::simulated).get_radio_state(); }
    static auto wired() { return network::backend(Device::simulated).get_wired(); }
    static auto vpns() { return network::backend(Device::simulated).list_vpn_connections(); }
};

// Calls a method of the mock's control interface on the NetworkManager object. The arguments are
// streamed in order, so their order and exact C++ types (std::string, std::uint32_t, std::uint8_t)
// set what is sent.
template <class... Args>
void mock(mirn::testing::MockSystemBus& bus, const std::string& method, const Args&... args) {
    auto nm = bus.proxy("org.freedesktop.NetworkManager", "/org/freedesktop");
    auto call = nm->createMethodCall(mirn::testing::MockSystemBus::kMock, method);
    (call << ... << args);
    nm->callMethod(call);
}

void BM_NetworkStatusFromNetworkManager(benchmark::State& state) {
    mirn::testing::MockSystemBus bus;
    if (!bus.start_mock("networkmanager", "org.freedesktop.NetworkManager")) {
        state.SkipWithError(bus.error().c_str());
        return;
    }
    // The access points and saved connections below are all attached to the device at this path.
    const std::string wifi = "/org/freedesktop/NetworkManager/Devices/wlan0";
    mock(bus, "AddWiFiDevice", std::string("wlan0"), std::string("wlan0"), std::uint32_t{100});
    mock(bus, "AddEthernetDevice", std::string("eth0"), std::string("eth0"), std::uint32_t{30});
    // Five access points named "Network 0" to "Network 4", with strength 20 + 10 * i: 20, 30, 40,
    // 50 and 60.
    for (int i = 0; i < 5; ++i) {
        mock(bus, "AddAccessPoint", wifi, "ap" + std::to_string(i), "Network " + std::to_string(i),
             std::string("02:00:00:00:00:01"), std::uint32_t{2}, std::uint32_t{2437},
             std::uint32_t{54000}, static_cast<std::uint8_t>(20 + 10 * i), std::uint32_t{0x100});
    }
    // Four saved connections reuse the names of the first four access points; "Network 4" has
    // none.
    for (int i = 0; i < 4; ++i) {
        mock(bus, "AddWiFiConnection", wifi, "saved" + std::to_string(i),
             "Network " + std::to_string(i), std::string("wpa-psk"));
    }
    read_status<System>(state);
}
// A bounded count: the mock service stops answering after some dozens of reads.
BENCHMARK(BM_NetworkStatusFromNetworkManager)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NetworkStatusFromSimulatedDevice(benchmark::State& state) {
    // Kept alive for every iteration of the run.
    mirn::sim_device::ScopedDeviceState device;
    read_status<Simulated>(state);
}
BENCHMARK(BM_NetworkStatusFromSimulatedDevice)->Unit(benchmark::kMillisecond);

}  // namespace
