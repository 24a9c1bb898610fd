/*
 * Mirrors the device document's battery and power-device entries as plain structs and binds each
 * member to its JSON key through json_record overloads, picked by the type_identity tag. Optional
 * members let a key be absent from the document. The simulated backend turns these records into
 * the public battery types.
 */
#pragma once

// For os_actions/power/battery.cpp only: the "battery" and "power_devices" sections of the device
// document as records.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::os_actions::battery::stored {

// kind stays text here; the simulated backend maps it to ChargeControlKind and treats an
// unrecognised text as no cap control. A current of 100 means the charge is not held.
struct ChargeControl {
    std::string kind;
    std::vector<std::uint32_t> supported;
    std::uint32_t current = 100;
};

// A device without a battery may hold "present": false alone.
struct Battery {
    bool present = false;
    std::optional<std::string> vendor;
    std::optional<std::string> model;
    std::optional<std::string> technology;
    std::optional<std::uint8_t> percentage;
    std::optional<std::string> state;
    std::optional<double> energy_wh;
    std::optional<double> energy_full_wh;
    std::optional<double> energy_full_design_wh;
    std::optional<double> energy_rate_w;
    std::optional<std::uint32_t> cycle_count;
    std::optional<ChargeControl> charge_control;
};

// Unlike the public PowerDevice it has no is_ups member: the simulated backend derives that from
// kind being exactly "ups".
struct PowerDevice {
    std::string name;
    std::optional<std::string> model;
    std::string kind;
    std::uint8_t percentage = 0;
    std::string state;
};

inline auto json_record(std::type_identity<ChargeControl>) {
    using namespace mirn::json;
    using C = ChargeControl;
    // The key strings are the document's own; renaming one here changes which key the document
    // must hold.
    return record<C>("ChargeControl", field("kind", &C::kind), field("supported", &C::supported),
                     field("current", &C::current));
}

inline auto json_record(std::type_identity<Battery>) {
    using namespace mirn::json;
    using B = Battery;
    // Every battery member except present is optional, so a section holding only "present" reads
    // without error.
    return record<B>("Battery", field("present", &B::present), field("vendor", &B::vendor),
                     field("model", &B::model), field("technology", &B::technology),
                     field("percentage", &B::percentage), field("state", &B::state),
                     field("energy_wh", &B::energy_wh), field("energy_full_wh", &B::energy_full_wh),
                     field("energy_full_design_wh", &B::energy_full_design_wh),
                     field("energy_rate_w", &B::energy_rate_w),
                     field("cycle_count", &B::cycle_count),
                     field("charge_control", &B::charge_control));
}

inline auto json_record(std::type_identity<PowerDevice>) {
    using namespace mirn::json;
    using D = PowerDevice;
    return record<D>("PowerDevice", field("name", &D::name), field("model", &D::model),
                     field("kind", &D::kind), field("percentage", &D::percentage),
                     field("state", &D::state));
}

}  // namespace mirn::os_actions::battery::stored
