#pragma once

// The compose keys a person can choose, by the label shown and the value stored in the input
// preferences ("Disabled" stores none). One table for the page, the catalogue and the executor.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace settings::input {

struct ComposeKey {
    std::string_view label;
    std::optional<std::string_view> stored;
};

inline constexpr std::array<ComposeKey, 6> kComposeKeys = {{
    {"Disabled", std::nullopt},
    {"Right Alt", "ralt"},
    {"Menu", "menu"},
    {"Caps Lock", "caps"},
    {"Right Super", "rwin"},
    {"Left Super", "lwin"},
}};

// The labels in the order they are offered.
inline constexpr std::array<std::string_view, kComposeKeys.size()> kComposeKeyLabels = [] {
    std::array<std::string_view, kComposeKeys.size()> labels{};
    for (std::size_t i = 0; i < kComposeKeys.size(); ++i) labels[i] = kComposeKeys[i].label;
    return labels;
}();

// The entry a label names; none for a text that is no label.
const ComposeKey* compose_key_for_label(std::string_view label);

// "Right Alt" for "ralt", ...; "Disabled" for none or a stored value the table does not know.
std::string_view compose_label(const std::optional<std::string>& stored);

}  // namespace settings::input
