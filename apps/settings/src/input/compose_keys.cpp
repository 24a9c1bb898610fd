#include "input/compose_keys.hpp"

#include <algorithm>

namespace settings::input {

const ComposeKey* compose_key_for_label(std::string_view label) {
    const auto* key = std::ranges::find(compose_keys, label, &ComposeKey::label);
    return key == compose_keys.end() ? nullptr : key;
}

std::string_view compose_label(const std::optional<std::string>& stored) {
    if (stored) {
        for (const ComposeKey& key : compose_keys) {
            if (key.stored == *stored) return key.label;
        }
    }
    return compose_keys.front().label;
}

}  // namespace settings::input
