// Each area holds its operations as a table that both backends fill and the process chooses once.
// A slot left empty, a slot both tables share (a simulated device reaching a function of the
// machine) or a table chosen against MIRN_DEVICE_STATE would each go unnoticed until that one
// operation ran, so every table is checked here whole.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "os_actions/audio/audio_backend.hpp"
#include "os_actions/bluetooth/bluez_backend.hpp"
#include "os_actions/display/display_backend.hpp"
#include "os_actions/firmware/firmware_backend.hpp"
#include "os_actions/modem/modem_backend.hpp"
#include "os_actions/network/network_backend.hpp"
#include "os_actions/power/battery_backend.hpp"
#include "os_actions/power/power_backend.hpp"
#include "os_actions/printing/printing_backend.hpp"
#include "os_actions/privacy/privacy_backend.hpp"
#include "os_actions/time/time_backend.hpp"
#include "os_actions/users/users_backend.hpp"
#include "sim_device/scoped_state.hpp"

namespace {

namespace os = mirn::os_actions;
using Slot = void (*)();

// A table holds nothing but its function slots, so it reads as an array of them.
template <class Backend>
std::vector<Slot> slots_of(const Backend& table) {
    static_assert(sizeof(Backend) % sizeof(Slot) == 0);
    const auto slots = std::bit_cast<std::array<Slot, sizeof(Backend) / sizeof(Slot)>>(table);
    return {slots.begin(), slots.end()};
}

struct Area {
    std::string name;
    std::vector<Slot> simulated;
    std::vector<Slot> system;
    // Whether the process's table is the simulated one, or the system one. Asked only in a
    // process of its own: the first question makes the process's choice for good.
    std::function<bool()> chose_simulated;
    std::function<bool()> chose_system;
};

template <class Backend>
Area area(std::string name, const Backend& (*backend)(os::Device)) {
    using os::Device;
    return Area{std::move(name), slots_of(backend(Device::simulated)),
                slots_of(backend(Device::system)),
                [=] { return &backend(Device::chosen) == &backend(Device::simulated); },
                [=] { return &backend(Device::chosen) == &backend(Device::system); }};
}

std::vector<Area> areas() {
    return {
        area("audio", os::audio::backend),       area("bluetooth", os::bluez::backend),
        area("display", os::display::backend),   area("firmware", os::firmware::backend),
        area("modem", os::modem::backend),       area("network", os::network::backend),
        area("battery", os::battery::backend),   area("power profiles", os::power::backend),
        area("printing", os::printing::backend), area("privacy", os::privacy::backend),
        area("time", os::time::backend),         area("users", os::users::backend),
    };
}

TEST(DeviceBackends, EachBackendFillsEverySlotWithAFunctionOfItsOwn) {
    for (const Area& a : areas()) {
        SCOPED_TRACE(a.name);
        ASSERT_EQ(a.simulated.size(), a.system.size());
        for (std::size_t i = 0; i < a.simulated.size(); ++i) {
            EXPECT_NE(a.simulated[i], nullptr) << "simulated slot " << i;
            EXPECT_NE(a.system[i], nullptr) << "system slot " << i;
            // The same function in both tables would be reached on a simulated device too.
            for (Slot machine : a.system) EXPECT_NE(a.simulated[i], machine) << "slot " << i;
        }
    }
}

// The choice is made once per process, so each case runs in a process of its own.
TEST(DeviceBackends, AProcessUsesTheSimulatedDeviceExactlyWhenOneIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            mirn::sim_device::ScopedDeviceState device;
            bool all = true;
            for (const Area& a : areas()) all = all && a.chose_simulated() && !a.chose_system();
            std::_Exit(all ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            ::unsetenv("MIRN_DEVICE_STATE");
            bool all = true;
            for (const Area& a : areas()) all = all && a.chose_system() && !a.chose_simulated();
            std::_Exit(all ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
