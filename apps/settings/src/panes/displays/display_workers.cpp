#include "panes/displays/display_workers.hpp"

#include "os_actions/display/display.hpp"

namespace settings::panes::displays {

BrightnessProbe probe_brightness() {
    const auto brightness = mirn::os_actions::display::get_brightness();
    BrightnessProbe probe{brightness.value_or(0.5F),
                          mirn::os_actions::display::has_ambient_light_sensor(), std::nullopt};
    if (!brightness) probe.failure = brightness.error().message;
    return probe;
}

BrightnessReply change_brightness(mirn::os_actions::Dispatcher& dispatcher,
                                  BrightnessRequest request) {
    auto done = dispatcher.set_brightness(request.percent, request.maximum);
    if (!done) return BrightnessReply(std::string(done.error().text()));
    return BrightnessReply(request.percent / 100.0F);
}

}  // namespace settings::panes::displays
