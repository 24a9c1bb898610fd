// Reading what the Power page shows from UPower and the power-profiles service (mocks on a
// system bus of the benchmark's own) against reading it from the simulated device. Both run on
// the pane's worker, never on the interface thread; the system read should stay within one
// 60 Hz frame.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "os_actions/power/battery_backend.hpp"
#include "os_actions/power/power_backend.hpp"
#include "shared/mock_system_bus.hpp"
#include "sim_device/scoped_state.hpp"

namespace {

using mirn::os_actions::Device;

namespace battery = mirn::os_actions::battery;
namespace power = mirn::os_actions::power;

template <class Backend>
void read_power_page(benchmark::State& state) {
    for (auto _ : state) {
        auto info = Backend::battery();
        auto devices = Backend::devices();
        auto history = Backend::history();
        auto profile = Backend::profile();
        auto offered = Backend::offered();
        for (const auto* error :
             {info ? nullptr : &info.error(), devices ? nullptr : &devices.error(),
              history ? nullptr : &history.error(), profile ? nullptr : &profile.error(),
              offered ? nullptr : &offered.error()}) {
            if (error != nullptr) {
                state.SkipWithError(error->message.c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(history->size());
    }
}

struct System {
    static auto battery() { return battery::backend(Device::system).read_battery(); }
    static auto devices() { return battery::backend(Device::system).power_devices(); }
    static auto history() { return battery::backend(Device::system).charge_history(); }
    static auto profile() { return power::backend(Device::system).get_power_profile(); }
    static auto offered() { return power::backend(Device::system).available_power_profiles(); }
};

struct Simulated {
    static auto battery() { return battery::backend(Device::simulated).read_battery(); }
    static auto devices() { return battery::backend(Device::simulated).power_devices(); }
    static auto history() { return battery::backend(Device::simulated).charge_history(); }
    static auto profile() { return power::backend(Device::simulated).get_power_profile(); }
    static auto offered() { return power::backend(Device::simulated).available_power_profiles(); }
};

void BM_PowerPageFromTheServices(benchmark::State& state) {
    mirn::testing::MockSystemBus bus;
    const std::string upower = "org.freedesktop.UPower";
    if (!bus.start_mock("upower", upower) ||
        !bus.start_mock("power_profiles_daemon", "net.hadess.PowerProfiles")) {
        state.SkipWithError(bus.error().c_str());
        return;
    }
    const std::string battery_path =
        bus.mock_call(upower, "/org/freedesktop/UPower", "AddDischargingBattery",
                      std::string("battery_BAT0"), std::string("Laptop"), 64.0,
                      std::int64_t{9000});
    bus.mock_call(upower, battery_path, "AddProperties",
                  std::string("org.freedesktop.UPower.Device"),
                  std::map<std::string, sdbus::Variant>{{"HasHistory", sdbus::Variant(true)}});
    // Two days at 15-minute steps, as the page draws it.
    std::string history = "ret = [(1700000000 + i * 900, 50.0 + (i % 40), 2) for i in range(192)]";
    bus.mock_call(upower, battery_path, "AddMethod", std::string("org.freedesktop.UPower.Device"),
                  std::string("GetHistory"), std::string("suu"), std::string("a(udu)"), history);
    read_power_page<System>(state);
}
// A bounded count: the mocks log every call they take, so each read costs them a little more.
BENCHMARK(BM_PowerPageFromTheServices)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PowerPageFromTheSimulatedDevice(benchmark::State& state) {
    mirn::sim_device::ScopedDeviceState device;
    read_power_page<Simulated>(state);
}
BENCHMARK(BM_PowerPageFromTheSimulatedDevice)->Unit(benchmark::kMillisecond);

}  // namespace
