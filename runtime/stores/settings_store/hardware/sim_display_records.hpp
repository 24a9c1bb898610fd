#pragma once

// For the simulated display backend only: the "display" section of the device document read
// into records and written back. Members of the wrong type read as absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings_store/hardware/display_config.hpp"
#include "settings_store/hardware/display_snapshot.hpp"
#include "sim_device/device_state.hpp"

namespace mirn::settings_store::hardware::sim_records {

using Json = mirn::sim_device::Json;

// "display".<name> of the device document; null when absent.
const Json* display_member(const Json& doc, std::string_view name);

// The descriptors of "display"."outputs"; none when the list is missing.
std::optional<std::vector<OutputDescriptor>> outputs(const Json& doc);

// The configuration of a connector -> entry object; empty for anything else.
DisplayConfig config(const Json* entries);
Json config_json(const DisplayConfig& config);

std::optional<std::string> text_member(const Json& object, std::string_view name);
std::optional<std::uint64_t> u64_member(const Json& object, std::string_view name);

}  // namespace mirn::settings_store::hardware::sim_records
