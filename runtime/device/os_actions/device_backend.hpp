#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

// Which device the operations change: the machine itself, through the services a Linux
// desktop runs, or the simulated device document named by MIRN_DEVICE_STATE (tests,
// benchmarks, the demo). The choice is made once per process, at the first call, and holds
// for every area; nothing falls back from one to the other.
//
// Each area holds its operations as a table of slots (<area>_backend.hpp): both backends fill
// one, and the area's operations call through the table chosen here, so no operation decides
// on its own which device it reaches.
namespace mirn::os_actions {

// True when MIRN_DEVICE_STATE names a simulated device.
bool simulated_device();

// The simulated device's file while it is in use, for the page that says so.
std::optional<std::string> simulated_device_path();

// Which of an area's two tables a call asks for: the one chosen for the process, or (for tests
// and benchmarks) a named one.
enum class Device : std::uint8_t { chosen, simulated, system };

template <class Backend>
using Fill = void (*)(Backend&);

// An area's table for `device`. Each table is filled once, by the files that hold that
// backend's operations, and building it touches nothing; an area calls this from one place
// only, so the fills are the same at every call.
template <class Backend>
const Backend& backend_of(Device device, std::initializer_list<Fill<Backend>> simulated,
                          std::initializer_list<Fill<Backend>> system) {
    const auto filled = [](std::initializer_list<Fill<Backend>> fills) {
        Backend table;
        for (Fill<Backend> fill : fills) fill(table);
        return table;
    };
    static const Backend simulated_table = filled(simulated);
    static const Backend system_table = filled(system);
    if (device == Device::chosen) device = simulated_device() ? Device::simulated : Device::system;
    return device == Device::simulated ? simulated_table : system_table;
}

}  // namespace mirn::os_actions
