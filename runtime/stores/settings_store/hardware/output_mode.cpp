/*
 * Builds a mode's display text, writing the millihertz rate as hertz with up to three decimals.
 */
#include "settings_store/hardware/output_mode.hpp"

namespace mirn::settings_store::hardware {

std::string OutputMode::label() const {
    std::string text = std::to_string(width) + " × " + std::to_string(height) + " @ " +
                       std::to_string(refresh_mhz / 1000);
    if (std::uint32_t fraction = refresh_mhz % 1000; fraction != 0) {
        std::string digits = std::to_string(fraction);
        // The fraction is padded, then trimmed: 5 becomes "005", 950 becomes "95".
        digits.insert(0, 3 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.' + digits;
    }
    return text + " Hz";
}

}  // namespace mirn::settings_store::hardware
