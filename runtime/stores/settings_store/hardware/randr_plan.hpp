#pragma once

// For the RandR display backend only: what the server must do to show a display configuration,
// worked out before anything changes, so that what the outputs cannot do is refused whole.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "settings_store/hardware/display_config.hpp"
#include "settings_store/hardware/randr_screen.hpp"

namespace mirn::settings_store::hardware::randr {

struct CrtcSetting {
    Id crtc = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    Id mode = 0;
    unsigned rotation = kRotate0;
    std::vector<Id> outputs;

    bool operator==(const CrtcSetting&) const = default;
};

struct Plan {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Controllers to turn off first: the ones no longer used and the ones that change.
    std::vector<Id> off;
    // Then, once the screen has its new size, every controller that shows something.
    std::vector<CrtcSetting> on;
    // 0: no primary output.
    Id primary = 0;
};

// The plan for `config` on `screen`. Outputs without an entry stay as they are; outputs that
// are not in use take no part. Positions are moved so that the layout starts at (0, 0), as
// the X screen does. The error is a sentence for the person.
std::expected<Plan, std::string> plan_layout(const Screen& screen, const DisplayConfig& config);

}  // namespace mirn::settings_store::hardware::randr
