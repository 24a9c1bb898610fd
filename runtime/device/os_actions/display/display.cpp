/*
 * Keeps the simulated device's backlight in its stored "display" section, reading through
 * detail::read_section and changing it through detail::change_record. Brightness is stored as a
 * fraction from 0 to 1 on the first output marked backlit. fill puts the three operations into the
 * display backend table.
 */
#include <algorithm>
#include <cmath>

#include "os_actions/device_access.hpp"
#include "os_actions/display/display_record.hpp"
#include "os_actions/display/display_simulated.hpp"

// The backlight of the simulated device.
namespace mirn::os_actions::display::simulated {
namespace {

using detail::fail;
using stored::Display;
using stored::Output;

constexpr std::string_view kSection = "display";

// A template so that one lookup serves both the const Display of a read, giving a const Output*,
// and the mutable Display of a change. It returns the first output whose backlight is set, or null
// when none is.
template <class D>
auto* backlit_output(D& display) {
    const auto found = std::ranges::find(display.outputs, true, &Output::backlight);
    return found == display.outputs.end() ? nullptr : &*found;
}

std::unexpected<Error> no_backlight() {
    return fail(ErrorKind::Unavailable, "no display of this device has an adjustable backlight");
}

std::expected<float, Error> get_brightness() {
    return detail::read_section<Display>(
        kSection, [](const Display& display) -> std::expected<float, Error> {
            const Output* output = backlit_output(display);
            if (output == nullptr) return no_backlight();
            // An absent stored brightness reads as 0 rather than as an error.
            return static_cast<float>(output->brightness.value_or(0.0));
        });
}

bool has_ambient_light_sensor() {
    auto sensor = detail::read_section<Display>(
        kSection, [](const Display& display) -> std::expected<bool, Error> {
            return display.ambient_light_sensor;
        });
    // Any failure to read the section counts as no sensor.
    return sensor.value_or(false);
}

std::expected<void, Error> set_brightness(float percent, float maximum) {
    if (!std::isfinite(maximum) || maximum <= 0.0F) {
        return fail(ErrorKind::Invalid, "the brightness scale must be positive");
    }
    if (!std::isfinite(percent) || percent < 0.0F || percent > maximum) {
        return fail(ErrorKind::Invalid, "brightness must lie between 0 and the scale's maximum");
    }
    return detail::change_record<Display>(kSection,
                                          [&](Display& display) -> std::expected<void, Error> {
                                              Output* output = backlit_output(display);
                                              if (output == nullptr) return no_backlight();
                                              // Stored as a fraction of the caller's scale, so 40
                                              // of 80 and 50 of 100 both become 0.5.
                                              output->brightness = percent / maximum;
                                              return {};
                                          });
}

}  // namespace

void fill(Backend& slots) {
    slots.get_brightness = get_brightness;
    slots.has_ambient_light_sensor = has_ambient_light_sensor;
    slots.set_brightness = set_brightness;
}

}  // namespace mirn::os_actions::display::simulated
