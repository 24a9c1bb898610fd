/*
 * Mirrors the "firmware" section of the stored device document as plain structs, and gives each
 * struct a json_record overload that names its record and binds each key to a member. Firmware
 * holds vectors of Device, Update and HistoryEntry, so the whole section is described by the four
 * overloads together. Optional members stand for texts that may be absent.
 */
#pragma once

// For os_actions/firmware/firmware.cpp only: the "firmware" section of the device document as
// records.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::os_actions::firmware::stored {

struct Device {
    std::string id;
    std::string name;
    std::optional<std::string> vendor;
    std::optional<std::string> version;
};

struct Update {
    std::string device_id;
    std::optional<std::string> version;
    bool requires_ac = false;
    std::uint32_t min_battery = 0;
    bool restart_required = false;
    std::optional<std::string> description;
};

struct HistoryEntry {
    std::string device;
    std::optional<std::string> previous;
    std::optional<std::string> installed;
    std::string state;
    std::optional<std::string> error;
};

struct Firmware {
    std::vector<Device> devices;
    std::vector<Update> updates;
    std::vector<HistoryEntry> history;
    std::optional<std::string> metadata_refreshed;
};

// The type_identity tag carries only the type, so each struct gets its own overload, and
// argument-dependent lookup finds these in namespace stored from the struct type.
inline auto json_record(std::type_identity<Device>) {
    using namespace mirn::json;
    return record<Device>("Device", field("id", &Device::id), field("name", &Device::name),
                          field("vendor", &Device::vendor), field("version", &Device::version));
}

inline auto json_record(std::type_identity<Update>) {
    using namespace mirn::json;
    using U = Update;
    // The two flags and the battery figure are the only fields here given or_value, and each
    // default matches its member initialiser: false, 0 and false.
    return record<U>("Update", field("device_id", &U::device_id), field("version", &U::version),
                     field("requires_ac", &U::requires_ac).or_value(false),
                     field("min_battery", &U::min_battery).or_value(0),
                     field("restart_required", &U::restart_required).or_value(false),
                     field("description", &U::description));
}

inline auto json_record(std::type_identity<HistoryEntry>) {
    using namespace mirn::json;
    using H = HistoryEntry;
    return record<H>("HistoryEntry", field("device", &H::device), field("previous", &H::previous),
                     field("installed", &H::installed), field("state", &H::state),
                     field("error", &H::error));
}

// The three vector fields hold the structs described by the overloads above.
inline auto json_record(std::type_identity<Firmware>) {
    using namespace mirn::json;
    using F = Firmware;
    return record<F>("Firmware", field("devices", &F::devices), field("updates", &F::updates),
                     field("history", &F::history),
                     field("metadata_refreshed", &F::metadata_refreshed));
}

}  // namespace mirn::os_actions::firmware::stored
