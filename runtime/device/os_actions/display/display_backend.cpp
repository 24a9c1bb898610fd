#include "os_actions/display/display_backend.hpp"

#include "os_actions/device_backend.hpp"
#include "os_actions/display/display_backlight.hpp"
#include "os_actions/display/display_simulated.hpp"

// The backlight of the device chosen for the process: the machine's, or the simulated one.
namespace mirn::os_actions::display {

const Backend& backend(Device device) {
    return backend_of<Backend>(device, {simulated::fill}, {system::fill});
}

std::expected<float, Error> get_brightness() { return backend().get_brightness(); }

bool has_ambient_light_sensor() { return backend().has_ambient_light_sensor(); }

std::expected<void, Error> set_brightness(float percent, float maximum) {
    return backend().set_brightness(percent, maximum);
}

}  // namespace mirn::os_actions::display
