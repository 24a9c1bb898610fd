#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the Bluetooth operations
// as a table of slots. The system backend and the simulated device each fill one table;
// bluez_backend.cpp chooses one of them for the process, and every operation of
// bluez.hpp calls through it.

#include "os_actions/bluetooth/bluez.hpp"
#include "os_actions/device_backend.hpp"

namespace mirn::os_actions::bluez {

struct Backend {
    decltype(&bluez::devices) devices = nullptr;
    decltype(&bluez::is_powered) is_powered = nullptr;
    decltype(&bluez::is_scanning) is_scanning = nullptr;
    decltype(&bluez::set_powered) set_powered = nullptr;
    decltype(&bluez::start_scan) start_scan = nullptr;
    decltype(&bluez::stop_scan) stop_scan = nullptr;
    decltype(&bluez::pair) pair = nullptr;
    decltype(&bluez::cancel_pairing) cancel_pairing = nullptr;
    decltype(&bluez::connect) connect = nullptr;
    decltype(&bluez::disconnect) disconnect = nullptr;
    decltype(&bluez::set_trusted) set_trusted = nullptr;
    decltype(&bluez::set_alias) set_alias = nullptr;
    decltype(&bluez::forget) forget = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::bluez
