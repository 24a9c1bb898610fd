/*
 * Turns stored key-repeat values into the slider position and caption the page shows.
 */
#include "panes/mouse_keyboard/mouse_keyboard_labels.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace settings::panes::mouse_keyboard {
namespace {

// Rates from 10 to 50 keys per second span the slider.
constexpr double kSlowestRate = 10.0;
constexpr double kRateSpan = 40.0;

}  // namespace

KeyRepeatView key_repeat_view(const InputPrefs& input) {
    // Without both values, falls back to the plain key_repeat value.
    if (!input.key_repeat_delay_ms || !input.key_repeat_rate_hz) {
        return {input.key_repeat, "Faster repeat starts sooner"};
    }
    const auto rate = *input.key_repeat_rate_hz;
    KeyRepeatView view;
    // E.g. 30 Hz gives (30 − 10) / 40 = 0.5; 5 Hz clamps to 0.
    view.slider = std::clamp((static_cast<double>(rate) - kSlowestRate) / kRateSpan, 0.0, 1.0);
    // Zero means repeat is off.
    view.caption = rate == 0 ? std::string("Repeat is off — move the slider to turn it on")
                             : fmt::format("{} keys per second · starts after {} ms", rate,
                                           *input.key_repeat_delay_ms);
    return view;
}

}  // namespace settings::panes::mouse_keyboard
