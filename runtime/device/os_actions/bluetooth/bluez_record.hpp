/*
 * Describes the bluetooth section of the simulated device document as plain records. The
 * json_record overloads, picked by type, tell the JSON record kit each record's name and which
 * document member fills which field. That lets the whole section be read and written in one step,
 * with Adapter and Device nested inside Bluetooth.
 */
#pragma once

// For os_actions/bluez.cpp only: the "bluetooth" section of the device document as records.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::os_actions::bluez::stored {

struct Adapter {
    std::string address;
    std::string name;
};

struct Device {
    std::string path;
    std::string address;
    std::string name;
    std::optional<std::string> remote_name;  // the device's own name once it has an alias
    std::string icon;
    std::optional<std::int16_t> rssi;
    std::optional<std::uint8_t> battery;
    bool paired = false;
    bool trusted = false;
    bool connected = false;
    bool in_range = false;
    bool discovered = false;
    std::optional<bool> connectable;  // absent: it accepts connections

    // A device counts as known only while paired or discovered; the simulated operations treat any
    // other device as absent and leave it off the list.
    bool known() const { return paired || discovered; }
    // A missing connectable reads as accepting, so only an explicit false makes pairing leave the
    // device unconnected and connect refuse it.
    bool accepts_connections() const { return connectable.value_or(true); }
};

struct Bluetooth {
    bool powered = false;
    bool discovering = false;
    Adapter adapter;
    std::vector<Device> devices;
};

inline auto json_record(std::type_identity<Adapter>) {
    using namespace mirn::json;
    return record<Adapter>("Adapter", field("address", &Adapter::address),
                           field("name", &Adapter::name));
}

inline auto json_record(std::type_identity<Device>) {
    using namespace mirn::json;
    using D = Device;
    return record<D>(
        "Device", field("path", &D::path), field("address", &D::address), field("name", &D::name),
        field("remote_name", &D::remote_name), field("icon", &D::icon), field("rssi", &D::rssi),
        field("battery", &D::battery), field("paired", &D::paired), field("trusted", &D::trusted),
        field("connected", &D::connected), field("in_range", &D::in_range),
        field("discovered", &D::discovered), field("connectable", &D::connectable));
}

// Nesting the Adapter and Device records here lets a bad device member be reported under its full
// path, such as bluetooth.devices[2].paired.
inline auto json_record(std::type_identity<Bluetooth>) {
    using namespace mirn::json;
    using B = Bluetooth;
    return record<B>("Bluetooth", field("powered", &B::powered),
                     field("discovering", &B::discovering), field("adapter", &B::adapter),
                     field("devices", &B::devices));
}

}  // namespace mirn::os_actions::bluez::stored
