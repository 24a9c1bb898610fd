#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The keyboard layout catalogue: every layout and variant of the installed XKB rules, as the
// input sources the person can add.
namespace settings::input {

struct KeyboardLayoutEntry {
    // The canonical input-source identifier ("us", "us:intl").
    std::string code;
    std::string label;

    friend bool operator==(const KeyboardLayoutEntry&, const KeyboardLayoutEntry&) = default;
};

// The registries tried in order: the evdev rules, then the base rules.
std::span<const std::filesystem::path> default_xkb_registries();

// The catalogue used when no registry yields an entry, in its fixed order.
std::vector<KeyboardLayoutEntry> builtin_keyboard_layouts();

// Builds the catalogue from the first registry that parses and yields at least one entry, else
// the built-in list. Unique codes, ordered by label. Never fails.
std::vector<KeyboardLayoutEntry> load_xkb_layouts();
std::vector<KeyboardLayoutEntry> load_xkb_layouts(
    std::span<const std::filesystem::path> registries);

// Appends the entry for a layout (or one of its variants), or nothing when the code is not a
// valid input source. An empty label takes the code text.
void push_layout_entry(std::vector<KeyboardLayoutEntry>& catalogue, std::string_view layout,
                       std::optional<std::string_view> variant, std::string_view label);

}  // namespace settings::input
