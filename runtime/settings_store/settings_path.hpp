#pragma once

#include <filesystem>
#include <optional>

namespace settings_store {

// The preferences document: "mirn/settings.json" under the XDG configuration folder. None when
// no configuration folder is known.
std::optional<std::filesystem::path> settings_path();

}  // namespace settings_store
