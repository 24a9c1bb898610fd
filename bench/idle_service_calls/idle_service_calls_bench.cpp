// The calls an open, untouched page makes to its service while the service talks as a machine's
// does: the real program on a private system bus where python-dbusmock plays NetworkManager
// (an access point's strength moving within its bars every 2 s, traffic counters every second),
// BlueZ (a device's transmit power every 500 ms, as during a discovery) or UPower (its poll's
// update time every 2 s, the charge every 10 s). Each benchmark opens the page, lets the first
// reading end, then counts for 10 s every call to the service's name (dbus-monitor), less the
// benchmark's own calls that make the service talk.
// Measured (8 cores under the load of several builds; calls, not times, so the load matters
// little): NetworkManager 70 calls in 10 s (five readings of the networks, no saved profile
// read), BlueZ 0, UPower 8 (two readings, one per charge change). Before: NetworkManager took
// 144 calls in 3 s of silence, and 33 listings of the saved profiles in 5 s of chatter; BlueZ 36
// GetManagedObjects and UPower 48 EnumerateDevices in 5 s.
//
// Budget: a page reads only for what it shows. NetworkManager: no saved profile read at all, at
// most one reading of the networks per strength change; BlueZ: none; UPower: one reading per
// charge change. Before, each page read everything again 500 ms after any signal, its own
// mock's log of the calls included, and never settled: 1,101 calls to NetworkManager in 10 s on
// a live desktop, BlueZ's GetManagedObjects 6 times a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "shared/bus_calls.hpp"
#include "shared/mock_bluez.hpp"
#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace {

using namespace std::chrono_literals;
using mirn::testing::BusCalls;
using mirn::testing::MockSystemBus;
using Props = std::map<std::string, sdbus::Variant>;

// Sets the service up; answers what makes it talk once per `tick` (the tick's number given).
struct Service {
    const char* name;
    const char* bus_name;
    const char* section;
    std::function<std::function<void(int)>(MockSystemBus&)> start;
    std::chrono::milliseconds tick;
};

std::function<void(int)> networkmanager(MockSystemBus& bus) {
    constexpr const char* kNm = "org.freedesktop.NetworkManager";
    if (!bus.start_mock("networkmanager", kNm)) return {};
    const std::string wifi = bus.mock_call(kNm, "/org/freedesktop", "AddWiFiDevice",
                                           std::string("wlan0"), std::string("wlan0"),
                                           std::uint32_t{30});
    const std::string ap = bus.mock_call(
        kNm, "/org/freedesktop", "AddAccessPoint", wifi, std::string("kiosk"),
        std::string("Kiosk Open"), std::string("02:00:00:00:00:01"), std::uint32_t{2},
        std::uint32_t{5180}, std::uint32_t{54000}, std::uint8_t{70}, std::uint32_t{0});
    // Eight saved networks in range: each reading of the saved profiles asks for each one's
    // settings.
    for (int i = 0; i < 8; ++i) {
        const std::string name = "saved" + std::to_string(i);
        const std::string ssid = "Saved " + std::to_string(i);
        bus.mock_call(kNm, "/org/freedesktop", "AddAccessPoint", wifi, name, ssid,
                      std::string("02:00:00:00:01:0") + std::to_string(i), std::uint32_t{2},
                      std::uint32_t{2437}, std::uint32_t{54000}, std::uint8_t{40},
                      std::uint32_t{0x100});
        bus.mock_call(kNm, "/org/freedesktop", "AddWiFiConnection", wifi, name, ssid,
                      std::string("wpa-psk"));
    }
    bus.mock_call(kNm, wifi, "AddProperties",
                  std::string("org.freedesktop.NetworkManager.Device.Statistics"),
                  Props{{"RxBytes", sdbus::Variant(std::uint64_t{0})}});
    return [&bus, wifi, ap](int tick) {
        bus.mock_call(kNm, wifi, "UpdateProperties",
                      std::string("org.freedesktop.NetworkManager.Device.Statistics"),
                      Props{{"RxBytes", sdbus::Variant(std::uint64_t(4096) * tick)}});
        if (tick % 2 == 0) {
            bus.mock_call(kNm, ap, "UpdateProperties",
                          std::string("org.freedesktop.NetworkManager.AccessPoint"),
                          Props{{"Strength", sdbus::Variant(std::uint8_t(70 + tick % 3))}});
        }
    };
}

std::function<void(int)> bluez(MockSystemBus& bus) {
    constexpr const char* kBluez = mirn::testing::MockBluez::kService;
    mirn::testing::MockBluez mock(bus);
    if (!mock.start()) return {};
    mock.add_adapter("hci0", "Laptop");
    const std::string device = mock.add_device("hci0", "10:20:30:40:50:03", "Garden Speaker");
    return [&bus, device](int tick) {
        bus.mock_call(kBluez, device, "UpdateProperties", std::string("org.bluez.Device1"),
                      Props{{"TxPower", sdbus::Variant(std::int16_t(4 + tick % 3))}});
    };
}

std::function<void(int)> upower(MockSystemBus& bus) {
    constexpr const char* kUPower = "org.freedesktop.UPower";
    if (!bus.start_mock("upower", kUPower)) return {};
    const std::string battery =
        bus.mock_call(kUPower, "/org/freedesktop/UPower", "AddDischargingBattery",
                      std::string("battery_BAT0"), std::string("Framework 61Wh"), 64.0,
                      std::int64_t{9000});
    bus.mock_call(kUPower, battery, "AddProperties", std::string("org.freedesktop.UPower.Device"),
                  Props{{"UpdateTime", sdbus::Variant(std::uint64_t{1700000000})}});
    return [&bus, battery](int tick) {
        Props props{{"UpdateTime", sdbus::Variant(std::uint64_t(1700000000 + tick))}};
        if (tick % 5 == 4) props.emplace("Percentage", sdbus::Variant(64.0 - tick / 5));
        bus.mock_call(kUPower, "/org/freedesktop/UPower", "SetDeviceProperties",
                      sdbus::ObjectPath(battery), props);
    };
}

const Service kServices[] = {
    {"networkmanager", "org.freedesktop.NetworkManager", "settings.section:network",
     networkmanager, 1000ms},
    {"bluez", "org.bluez", "settings.section:bluetooth", bluez, 500ms},
    {"upower", "org.freedesktop.UPower", "settings.section:power", upower, 2000ms},
};

void BM_IdlePageCallsItsService(benchmark::State& state) {
    const Service& service = kServices[state.range(0)];
    state.SetLabel(service.name);
    for (auto _ : state) {
        MockSystemBus bus;
        const std::function<void(int)> talk = service.start(bus);
        BusCalls calls(bus.address(), service.bus_name);
        settings::testing::RunningApp app;
        if (!talk || !calls.started() ||
            !app.launch(30s, {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()}) ||
            settings::testing::invoke(app, service.section, "open", "{}").is_null()) {
            state.SkipWithError("the service, the monitor or the program did not start");
            return;
        }
        std::this_thread::sleep_for(3s);
        calls.reset();
        const auto started = std::chrono::steady_clock::now();
        for (int tick = 0; std::chrono::steady_clock::now() - started < 10s; ++tick) {
            talk(tick);
            std::this_thread::sleep_for(service.tick);
        }
        std::this_thread::sleep_for(1s);
        // The page never calls what makes the mock talk: those are the benchmark's own.
        const std::size_t own = calls.count("UpdateProperties") + calls.count("SetDeviceProperties");
        state.counters["page_calls_per_10s"] = static_cast<double>(calls.count() - own);
    }
}

BENCHMARK(BM_IdlePageCallsItsService)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
