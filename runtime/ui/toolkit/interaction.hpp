#pragma once

#include <cstdint>

namespace mirn::toolkit {

// How the person interacts with the window, handed down the tree when it changes.
struct InteractionEnvironment {
    bool reduce_motion = false;
    bool keyboard_navigation = false;
    std::uint8_t pointer = 0;
    std::uint8_t density = 0;
    std::uint8_t contrast = 0;
    friend bool operator==(const InteractionEnvironment&, const InteractionEnvironment&) = default;
};

}  // namespace mirn::toolkit
