#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/error.hpp"

// The battery, the power supplies the device knows, the battery's charge cap and the charge
// history the power service keeps. On the machine they come from UPower (the cap from the
// battery's charge-control thresholds), on the simulated device from its document.
namespace mirn::os_actions::battery {

enum class ChargeState : std::uint8_t {
    Unknown,
    Charging,
    Discharging,
    Empty,
    FullyCharged,
    PendingCharge
};

struct BatteryInfo {
    bool present = false;
    std::uint8_t percentage = 0;
    ChargeState state = ChargeState::Unknown;
    std::optional<std::uint32_t> cycle_count;
    std::optional<double> energy_full_wh;
    std::optional<double> energy_full_design_wh;
    std::optional<double> energy_wh;
    std::optional<double> energy_rate_w;
    // What the power service estimates, where it does; preferred to an estimate from the rate.
    std::optional<std::int64_t> seconds_to_empty;
    std::optional<std::int64_t> seconds_to_full;
    // The cap the hardware keeps the charge at, when one is set below 100.
    std::optional<std::uint32_t> charge_limit;
    std::string vendor;
    std::string model;
    std::string technology;

    // A device without a battery, or one that cannot be read, answers an absent battery; a
    // caller that must tell the two apart reads read_battery().
    static BatteryInfo from_system();

    // "Discharging · 4 h 41 min left", "Charging · 1 h 5 min until full", "Fully charged" ...
    std::string summary() const;
    // Full capacity against design capacity, from 0 to 100; none when either is unknown.
    std::optional<std::uint8_t> health_percent() const;
    std::string health_explanation() const;

    friend bool operator==(const BatteryInfo&, const BatteryInfo&) = default;
};

struct PowerDevice {
    std::string name;
    std::optional<std::string> model;
    // "battery", "ups", "mouse", "keyboard", "headset" ...
    std::string kind;
    bool is_ups = false;
    std::uint8_t percentage = 0;
    // "charging", "discharging", "fully-charged" ...
    std::string state;

    friend bool operator==(const PowerDevice&, const PowerDevice&) = default;
};

// How the hardware exposes its charge cap.
enum class ChargeControlKind : std::uint8_t {
    DiscreteConservation,  // one conservation mode, on or off
    PairedThresholds,      // start and end thresholds set together
    KernelStartStop,       // kernel start and stop thresholds
    KernelStopOnly,        // kernel stop threshold only
};

struct ChargeCapability {
    std::vector<std::uint32_t> supported_percentages;
    std::uint32_t current = 100;
    ChargeControlKind kind = ChargeControlKind::KernelStopOnly;

    friend bool operator==(const ChargeCapability&, const ChargeCapability&) = default;
};

// The battery as the device reports it; fails when the power service cannot be asked.
std::expected<BatteryInfo, Error> read_battery();

std::expected<std::vector<PowerDevice>, Error> power_devices();
// Fails with no_charge_cap_control() when the hardware offers no charge cap; any other failure
// means the cap could not be read, which says nothing about whether there is one.
std::expected<ChargeCapability, Error> charge_capability();
// The one failure that means the hardware (or the power service) offers no charge cap.
Error no_charge_cap_control();
bool offers_no_charge_cap(const Error& error);
// Sets the cap when the hardware supports `percent`, then reads the capability back and fails
// unless the hardware reports the new cap.
std::expected<ChargeCapability, Error> set_charge_limit_checked(std::uint32_t percent);

// One recorded charge: seconds since the Unix epoch and the charge, 0 to 100.
struct ChargeSample {
    std::int64_t time = 0;
    double percent = 0.0;
};

// How far back the charge history reaches, and how finely it is sampled at most.
inline constexpr std::chrono::hours kHistorySpan{24 * 30};
inline constexpr std::chrono::minutes kHistoryStep{15};
// The most samples of the history read: as many as the span holds at that step. What a service
// sends beyond them is never read.
inline constexpr std::size_t kHistoryPoints = kHistorySpan / kHistoryStep;

// The charge the power service recorded over kHistorySpan, in the order it keeps it, at most
// kHistoryPoints samples; a device without a battery, or one that records none, answers an
// empty list.
std::expected<std::vector<ChargeSample>, Error> charge_history();

// Everything a page shows of the battery and the power supplies, read in one conversation with
// the power service: it lasts one conversation's limit at most, however slowly the service
// answers, where asking for each part on its own may take that limit once per part.
struct PowerSupplyReading {
    BatteryInfo battery;
    std::vector<PowerDevice> devices;
    // Fails with no_charge_cap_control() when there is no cap, as charge_capability() does.
    std::expected<ChargeCapability, Error> capability = ChargeCapability{};
    // As charge_history() answers; empty too when the service did not give it in time.
    std::vector<ChargeSample> history;
};

// Fails when the power service cannot be asked or did not answer for the battery in time.
std::expected<PowerSupplyReading, Error> read_power_supply();

}  // namespace mirn::os_actions::battery
