#include "os_actions/device_backend.hpp"
#include "os_actions/display/display.hpp"
#include "os_actions/display/display_backlight.hpp"
#include "os_actions/display/display_simulated.hpp"

// The backlight of the device chosen for the process: the machine's, or the simulated one.
namespace mirn::os_actions::display {

std::expected<float, Error> get_brightness() {
    if (simulated_device()) return simulated::get_brightness();
    return system::get_brightness();
}

bool has_ambient_light_sensor() {
    if (simulated_device()) return simulated::has_ambient_light_sensor();
    return system::has_ambient_light_sensor();
}

std::expected<void, Error> set_brightness(float percent, float maximum) {
    if (simulated_device()) return simulated::set_brightness(percent, maximum);
    return system::set_brightness(percent, maximum);
}

}  // namespace mirn::os_actions::display
