/*
 * Reads the machine's battery and power devices from UPower on the system bus, each public
 * operation running in one with_upower conversation. Every operation starts from the listed
 * devices: upower_devices fetches each one's properties, system_batteries picks the first present
 * power-supply battery, and battery_info, listed_devices, capability_of and recorded_history turn
 * those properties into the public types. The charge cap comes from UPower's threshold properties
 * when it reports support, otherwise from the kernel's power-supply files through the sysfs
 * helpers; setting it takes the same route and is checked by reading it back.
 */
#include "os_actions/power/battery_upower.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "bounded_text/bounded_text.hpp"
#include "os_actions/power/charge_sysfs.hpp"
#include "os_actions/system_bus.hpp"

// The battery on the machine, as UPower reports it.
namespace mirn::os_actions::battery::system {
namespace {

using system_bus::Properties;
using system_bus::ServiceCall;
using system_bus::value_or;

// UPower's bus name, its manager object and the interface each device object carries.
constexpr const char* kUPower = "org.freedesktop.UPower";
constexpr const char* kUPowerTitle = "UPower";
constexpr const char* kUPowerPath = "/org/freedesktop/UPower";
constexpr const char* kUPowerDevice = "org.freedesktop.UPower.Device";

// UPower's device types and states.
constexpr std::uint32_t kLinePower = 1;
constexpr std::uint32_t kBatteryType = 2;
constexpr std::uint32_t kUpsType = 3;

// All six public operations go through this, so each one is a single conversation with UPower
// sharing one ServiceCall.
template <class F>
auto with_upower(F&& fn) {
    return system_bus::with_service(kUPower, kUPowerTitle, std::forward<F>(fn));
}

struct UpDevice {
    std::string path;
    Properties properties;

    // Missing properties read as defaults: Type 0, flags false, texts empty, numbers 0.0, so a
    // device with absent properties matches none of the types tested below.
    std::uint32_t type() const { return value_or<std::uint32_t>(properties, "Type", 0); }
    bool flag(const std::string& name) const { return value_or<bool>(properties, name, false); }
    std::string text(const std::string& name) const {
        return value_or<std::string>(properties, name, {});
    }
    // A text that is shown: a name the machine gives, bounded.
    std::string shown(const std::string& name) const {
        // Used for texts that reach the page; bounded_text::name_of limits them as they are read.
        return bounded_text::name_of(value_or<std::string>(properties, name, {}));
    }
    double number(const std::string& name) const { return value_or<double>(properties, name, 0.0); }
    // The laptop's own battery, as against a mouse's or a UPS's.
    bool is_system_battery() const {
        // All three must hold, so a battery-type device with PowerSupply false, or a bay whose
        // battery is not present, is not counted.
        return type() == kBatteryType && flag("PowerSupply") && flag("IsPresent");
    }
};

// UPower's texts are names to show (and a battery's folder name, which no real one makes long):
// each is bounded as it is read, and only the first devices of a huge list are read at all.
std::vector<UpDevice> upower_devices(ServiceCall& call) {
    // One properties request follows per listed path, each bounded by bounded_properties.
    const auto paths = system_bus::first_list_items<sdbus::ObjectPath>(call.object(kUPowerPath),
                                                                       kUPower, "EnumerateDevices");
    std::vector<UpDevice> devices;
    devices.reserve(paths.size());
    for (const auto& path : paths) {
        devices.push_back({path, call.bounded_properties(path, kUPowerDevice)});
    }
    return devices;
}

// The machine's first own battery, and how many it runs on.
struct SystemBatteries {
    std::optional<UpDevice> first;
    std::size_t count = 0;
};

SystemBatteries system_batteries(const std::vector<UpDevice>& devices) {
    // count counts every match, while first keeps the earliest in UPower's listing order.
    SystemBatteries found;
    for (const UpDevice& device : devices) {
        if (!device.is_system_battery()) continue;
        ++found.count;
        if (!found.first) found.first = device;
    }
    return found;
}

// Lists the devices afresh on each call, for operations that need only the battery.
std::optional<UpDevice> system_battery(ServiceCall& call) {
    return system_batteries(upower_devices(call)).first;
}

// The numbers follow the mapping below; 6, which upower_state_text names, and any other value give
// Unknown here.
ChargeState upower_state(std::uint32_t state) {
    switch (state) {
        case 1:
            return ChargeState::Charging;
        case 2:
            return ChargeState::Discharging;
        case 3:
            return ChargeState::Empty;
        case 4:
            return ChargeState::FullyCharged;
        case 5:
            return ChargeState::PendingCharge;
        default:
            return ChargeState::Unknown;
    }
}

// Unlike upower_state this keeps 6 as its own text, for the device list's state line.
std::string upower_state_text(std::uint32_t state) {
    switch (state) {
        case 1:
            return "charging";
        case 2:
            return "discharging";
        case 3:
            return "empty";
        case 4:
            return "fully-charged";
        case 5:
            return "pending-charge";
        case 6:
            return "pending-discharge";
        default:
            return "unknown";
    }
}

// Any type not listed reads as "other"; line power never gets here because listed_devices skips
// it.
std::string upower_kind_text(std::uint32_t type) {
    switch (type) {
        case kBatteryType:
            return "battery";
        case kUpsType:
            return "ups";
        case 5:
            return "mouse";
        case 6:
            return "keyboard";
        case 8:
            return "phone";
        case 10:
            return "tablet";
        case 12:
            return "gaming-input";
        case 13:
            return "pen";
        case 14:
            return "touchpad";
        case 17:
            return "headset";
        case 18:
            return "speakers";
        case 19:
            return "headphones";
        default:
            return "other";
    }
}

// An unlisted technology gives an empty text.
std::string upower_technology(std::uint32_t technology) {
    switch (technology) {
        case 1:
            return "Li-ion";
        case 2:
            return "Li-polymer";
        case 3:
            return "LiFePO4";
        case 4:
            return "Lead acid";
        case 5:
            return "NiCd";
        case 6:
            return "NiMH";
        default:
            return {};
    }
}

// NaN or infinity gives 0; otherwise rounded and clamped: 99.6 gives 100, 150 gives 100, -3 gives
// 0.
std::uint8_t percent_of(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 100.0));
}

// Zero, negative or non-finite values count as unknown, so an unreported 0.0 does not pass for a
// real reading.
std::optional<double> positive(double value) {
    if (!std::isfinite(value) || value <= 0.0) return std::nullopt;
    return value;
}

// A time of 0 means no estimate; none lets summary fall back to energy over rate.
std::optional<std::int64_t> positive_seconds(const Properties& properties,
                                             const std::string& name) {
    const auto seconds = value_or<std::int64_t>(properties, name, 0);
    if (seconds <= 0) return std::nullopt;
    return seconds;
}

// UPower enables or lifts the thresholds the system configured; it does not take others. Where
// it offers that, the cap is its end threshold or none (100).
std::optional<ChargeCapability> upower_capability(const UpDevice& battery) {
    if (!battery.flag("ChargeThresholdSupported")) return std::nullopt;
    // Missing properties default to an end of 100 and a start of 0, which the check below turns
    // into no capability.
    const auto end = value_or<std::uint32_t>(battery.properties, "ChargeEndThreshold", 100);
    const auto start = value_or<std::uint32_t>(battery.properties, "ChargeStartThreshold", 0);
    // An end of 0 or of 100 and above is no cap, so capability_of falls back to the kernel files.
    // End 80 with start 75 gives PairedThresholds; start 0 gives DiscreteConservation.
    if (end < 1 || end >= 100) return std::nullopt;
    const bool enabled = battery.flag("ChargeThresholdEnabled");
    const auto kind = start > 0 && start < end ? ChargeControlKind::PairedThresholds
                                               : ChargeControlKind::DiscreteConservation;
    // supported is always the end threshold and 100, and current is the end only while the
    // thresholds are enabled: End 80 disabled reads as current 100.
    return ChargeCapability{{end, 100}, enabled ? end : 100U, kind};
}

std::expected<ChargeCapability, Error> capability_of(const UpDevice& battery) {
    if (auto offered = upower_capability(battery)) return *offered;
    // A failed read of the kernel files passes its own error on; a read that finds no controls
    // becomes no_charge_cap_control.
    auto files = sysfs::read_capability(sysfs::kPowerSupplyFolder, battery.text("NativePath"));
    if (!files) return std::unexpected(files.error());
    if (!*files) return std::unexpected(no_charge_cap_control());
    return **files;
}

std::expected<ChargeCapability, Error> enable_upower_threshold(ServiceCall& call,
                                                               const UpDevice& battery,
                                                               bool enabled) {
    try {
        call.object(battery.path)
            .callMethod("EnableChargeThreshold")
            .onInterface(kUPowerDevice)
            .withArguments(enabled);
    } catch (const sdbus::Error& error) {
        // A refusal becomes Failed with words for a person; any other bus error is rethrown to
        // with_upower.
        if (system_bus::is_refusal(error)) {
            return std::unexpected(
                Error{ErrorKind::Failed,
                      "only an administrator may change the charge cap on this system (UPower "
                      "refused this user)"});
        }
        throw;
    }
    // The properties are fetched again after the call, so the caller's current-against-percent
    // check sees what UPower reports now.
    const UpDevice after{battery.path, call.bounded_properties(battery.path, kUPowerDevice)};
    auto readback = upower_capability(after);
    // If UPower no longer offers thresholds after the call, the answer is no cap control.
    if (!readback) return std::unexpected(no_charge_cap_control());
    return *readback;
}

BatteryInfo battery_info(ServiceCall& call, const SystemBatteries& batteries) {
    BatteryInfo info;
    const std::optional<UpDevice>& battery = batteries.first;
    // Without a system battery the default BatteryInfo, present false, is returned.
    if (!battery) return info;
    info.present = true;
    // With several batteries the charge is the display device's sum of them; the details are
    // the first one's own. With one battery its own reading is the charge: the display device
    // is only a copy that UPower renews after the battery, and reading the copy made the page's
    // charge differ from the same battery's line under "Power devices".
    Properties display;
    // GetDisplayDevice is asked for only with more than one battery; with one, display stays empty
    // and composite below is false.
    if (batteries.count > 1) {
        sdbus::ObjectPath display_path;
        call.object(kUPowerPath)
            .callMethod("GetDisplayDevice")
            .onInterface(kUPower)
            .storeResultsTo(display_path);
        display = call.bounded_properties(display_path, kUPowerDevice);
    }
    // The display device counts only when it reports present and battery type; otherwise the first
    // battery's own properties give the charge.
    const bool composite = value_or<bool>(display, "IsPresent", false) &&
                           value_or<std::uint32_t>(display, "Type", 0) == kBatteryType;
    // Charge, state, energy, rate and times come from the chosen set; capacity, cycles, names and
    // technology always come from the first battery.
    const Properties& charge = composite ? display : battery->properties;
    info.percentage = percent_of(value_or<double>(charge, "Percentage", 0.0));
    info.state = upower_state(value_or<std::uint32_t>(charge, "State", 0));
    info.energy_wh = positive(value_or<double>(charge, "Energy", 0.0));
    info.energy_rate_w = positive(value_or<double>(charge, "EnergyRate", 0.0));
    info.seconds_to_empty = positive_seconds(charge, "TimeToEmpty");
    info.seconds_to_full = positive_seconds(charge, "TimeToFull");
    info.energy_full_wh = positive(battery->number("EnergyFull"));
    info.energy_full_design_wh = positive(battery->number("EnergyFullDesign"));
    // A default of -1 and the test for above 0 leave a missing or zero count unknown.
    if (const auto cycles = value_or<std::int32_t>(battery->properties, "ChargeCycles", -1);
        cycles > 0) {
        info.cycle_count = static_cast<std::uint32_t>(cycles);
    }
    info.vendor = battery->shown("Vendor");
    info.model = battery->shown("Model");
    info.technology =
        upower_technology(value_or<std::uint32_t>(battery->properties, "Technology", 0));
    // A cap that cannot be read is ignored here; only a cap below 100 becomes charge_limit.
    if (auto cap = capability_of(*battery); cap && cap->current < 100) {
        info.charge_limit = cap->current;
    }
    return info;
}

std::vector<PowerDevice> listed_devices(const std::vector<UpDevice>& devices) {
    std::vector<PowerDevice> list;
    for (const UpDevice& device : devices) {
        const auto type = device.type();
        // Mains power has no charge; a battery bay without its battery shows nothing.
        if (type == kLinePower || !device.properties.contains("Percentage")) continue;
        if (type == kBatteryType && !device.flag("IsPresent")) continue;
        PowerDevice entry;
        entry.name = device.shown("NativePath");
        // Falls back to the text after the last '/' of the object path; a path with no '/' gives
        // npos, and npos + 1 wraps to 0, so the whole path is used.
        if (entry.name.empty()) {
            entry.name = bounded_text::name_of(device.path.substr(device.path.rfind('/') + 1));
        }
        // A blank model leaves the optional empty rather than holding an empty text.
        if (auto model = device.shown("Model"); !model.empty()) entry.model = std::move(model);
        entry.kind = upower_kind_text(type);
        entry.is_ups = type == kUpsType;
        entry.percentage = percent_of(device.number("Percentage"));
        entry.state = upower_state_text(value_or<std::uint32_t>(device.properties, "State", 0));
        list.push_back(std::move(entry));
    }
    return list;
}

// The battery's recorded charge, the first kHistoryPoints entries of UPower's answer at most:
// the rest of an answer longer than was asked for is never read, and the answer is let go here.
std::vector<ChargeSample> recorded_history(ServiceCall& call, const UpDevice& battery) {
    std::vector<ChargeSample> samples;
    // Without HasHistory the service is not asked and the list is empty.
    if (!battery.flag("HasHistory")) return samples;
    const auto span = std::chrono::duration_cast<std::chrono::seconds>(kHistorySpan);
    sdbus::IProxy& device = call.object(battery.path);
    auto request = device.createMethodCall(kUPowerDevice, "GetHistory");
    // Asks for the "charge" history over 720 h, 2,592,000 seconds, at a resolution of
    // kHistoryPoints, 2880; both fit a uint32.
    request << std::string("charge") << static_cast<std::uint32_t>(span.count())
            << static_cast<std::uint32_t>(kHistoryPoints);
    auto reply = device.callMethod(request);
    // The answer is an array of (time, value, state) structs; if it cannot be entered the list
    // stays empty.
    if (!reply.enterContainer("(udu)")) return samples;
    // read counts every struct entered, skipped ones included, so at most 2880 are read whatever
    // UPower sent.
    for (std::size_t read = 0; read < kHistoryPoints && reply.enterStruct("udu"); ++read) {
        std::uint32_t time = 0;
        double percent = 0.0;
        std::uint32_t state = 0;
        reply >> time >> percent >> state;
        reply.exitStruct();
        // State is read only to move past it. A zero time or a value outside 0 to 100 is dropped.
        if (time == 0 || !(percent >= 0.0 && percent <= 100.0)) continue;
        samples.push_back({static_cast<std::int64_t>(time), percent});
    }
    return samples;
}

std::expected<BatteryInfo, Error> read_battery() {
    return with_upower([](ServiceCall& call) -> std::expected<BatteryInfo, Error> {
        // Lists the devices and, with several batteries, asks for the display device, all in one
        // conversation.
        return battery_info(call, system_batteries(upower_devices(call)));
    });
}

std::expected<std::vector<PowerDevice>, Error> power_devices() {
    return with_upower([](ServiceCall& call) -> std::expected<std::vector<PowerDevice>, Error> {
        return listed_devices(upower_devices(call));
    });
}

std::expected<ChargeCapability, Error> charge_capability() {
    return with_upower([](ServiceCall& call) -> std::expected<ChargeCapability, Error> {
        const auto battery = system_battery(call);
        // No battery gives the same no-cap error a battery without controls gives.
        if (!battery) return std::unexpected(no_charge_cap_control());
        return capability_of(*battery);
    });
}

std::expected<ChargeCapability, Error> set_charge_limit_checked(std::uint32_t percent) {
    return with_upower([percent](ServiceCall& call) -> std::expected<ChargeCapability, Error> {
        const auto battery = system_battery(call);
        if (!battery) return std::unexpected(no_charge_cap_control());
        auto capability = capability_of(*battery);
        if (!capability) return capability;
        // Checked before any change is made: a percentage outside the offered list, say 90 against
        // [80, 100], fails with Invalid.
        if (std::ranges::find(capability->supported_percentages, percent) ==
            capability->supported_percentages.end()) {
            return std::unexpected(
                Error{ErrorKind::Invalid,
                      fmt::format("the hardware does not support a {}% charge cap", percent)});
        }
        std::expected<ChargeCapability, Error> after;
        // The same test capability_of uses decides the route. Through UPower, a cap below 100
        // enables the configured threshold and 100 lifts it.
        if (upower_capability(*battery)) {
            after = enable_upower_threshold(call, *battery, percent < 100);
        } else {
            after = sysfs::set_end_threshold(sysfs::kPowerSupplyFolder, battery->text("NativePath"),
                                             percent);
        }
        if (!after) return after;
        // Only what the hardware reports afterwards counts as done.
        if (after->current != percent) {
            return std::unexpected(Error{
                ErrorKind::Failed, fmt::format("the hardware kept a {}% charge cap instead of {}%",
                                               after->current, percent)});
        }
        return after;
    });
}

std::expected<std::vector<ChargeSample>, Error> charge_history() {
    return with_upower([](ServiceCall& call) -> std::expected<std::vector<ChargeSample>, Error> {
        const auto battery = system_battery(call);
        // No battery is an empty history, not an error.
        if (!battery) return std::vector<ChargeSample>{};
        return recorded_history(call, *battery);
    });
}

// One conversation: the devices are listed once for the battery, the list and the cap, and the
// history is asked for last, with what is left of the conversation's time.
std::expected<PowerSupplyReading, Error> read_power_supply() {
    return with_upower([](ServiceCall& call) -> std::expected<PowerSupplyReading, Error> {
        const std::vector<UpDevice> devices = upower_devices(call);
        const SystemBatteries batteries = system_batteries(devices);
        PowerSupplyReading reading;
        reading.battery = battery_info(call, batteries);
        reading.devices = listed_devices(devices);
        // With no battery the capability is the no-cap error and the history stays empty.
        if (!batteries.first) {
            reading.capability = std::unexpected(no_charge_cap_control());
            return reading;
        }
        reading.capability = capability_of(*batteries.first);
        // Only bus errors from the history are caught here; one thrown earlier in this
        // conversation ends the whole reading.
        try {
            reading.history = recorded_history(call, *batteries.first);
        } catch (const sdbus::Error&) {
            // A history the service cannot give in time is drawn as none; the rest stands.
        }
        return reading;
    });
}

}  // namespace

// Fills every slot of the table with this file's UPower operations, in place of the simulated
// ones.
void fill(Backend& slots) {
    slots.read_battery = read_battery;
    slots.power_devices = power_devices;
    slots.charge_history = charge_history;
    slots.read_power_supply = read_power_supply;
    slots.charge_capability = charge_capability;
    slots.set_charge_limit_checked = set_charge_limit_checked;
}

}  // namespace mirn::os_actions::battery::system
