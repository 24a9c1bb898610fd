#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "input/keyboard_layouts.hpp"

namespace settings::input {

// Reads one XKB rules registry in a single streaming pass and gives its layouts and variants in
// document order, each followed by its variants; none when the file cannot be opened or is not
// well-formed. Entities and network access stay off: only the predefined entities and character
// references are resolved.
std::optional<std::vector<KeyboardLayoutEntry>> read_xkb_registry(
    const std::filesystem::path& path);

}  // namespace settings::input
