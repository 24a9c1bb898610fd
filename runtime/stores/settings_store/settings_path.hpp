#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace mirn::settings_store {

// The file `name` in the settings configuration folder, "mirn" under the XDG configuration
// folder. None when no configuration folder is known, and for a name that is empty, absolute or
// steps out of the folder with "..".
std::optional<std::filesystem::path> config_path(std::string_view name);

// The preferences document: config_path("settings.json").
std::optional<std::filesystem::path> settings_path();

}  // namespace mirn::settings_store
