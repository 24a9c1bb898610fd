/*
 * Converts between compose-key labels and stored values through kComposeKeys.
 */
#include "input/compose_keys.hpp"

#include <algorithm>

namespace settings::input {

const ComposeKey* compose_key_for_label(std::string_view label) {
    const auto* key = std::ranges::find(kComposeKeys, label, &ComposeKey::label);
    return key == kComposeKeys.end() ? nullptr : key;
}

// An empty or unknown stored value falls back to the first entry, "Disabled".
std::string_view compose_label(const std::optional<std::string>& stored) {
    if (stored) {
        for (const ComposeKey& key : kComposeKeys) {
            if (key.stored == *stored) return key.label;
        }
    }
    return kComposeKeys.front().label;
}

}  // namespace settings::input
