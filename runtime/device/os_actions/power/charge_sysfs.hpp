#pragma once

// For the implementation files of os_actions only: a battery's charge-control threshold files
// under the kernel's power-supply folder ("<folder>/<supply>/charge_control_end_threshold" and,
// where the hardware has one, "..._start_threshold"). The folder is a parameter so that tests
// work on a folder of their own; the machine's is kPowerSupplyFolder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "os_actions/power/battery.hpp"

namespace mirn::os_actions::battery::sysfs {

inline constexpr const char* kPowerSupplyFolder = "/sys/class/power_supply";

// The caps offered where the kernel takes any end threshold: the current one is added.
inline constexpr std::uint32_t kOfferedCaps[] = {50, 60, 70, 80, 90, 100};

// Whether `name` (as the power service reports it) names one folder inside the power-supply
// folder and nothing else: no separator, no "." or "..", nothing but letters, digits, "_", "-"
// and ".".
bool valid_supply_name(std::string_view name);

// The cap the threshold files offer; none when the battery has no end threshold.
std::expected<std::optional<ChargeCapability>, Error> read_capability(
    const std::filesystem::path& folder, std::string_view supply);

// Writes `percent` as the end threshold (moving the start threshold below it first when a lower
// cap needs that), then reads the files back and fails unless the hardware kept `percent`.
// Refuses without writing when this user may not change the files.
std::expected<ChargeCapability, Error> set_end_threshold(const std::filesystem::path& folder,
                                                         std::string_view supply,
                                                         std::uint32_t percent);

}  // namespace mirn::os_actions::battery::sysfs
