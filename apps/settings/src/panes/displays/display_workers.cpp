#include "panes/displays/display_workers.hpp"

#include <system_error>

#include "os_actions/display/display.hpp"
#include "settings_store/hardware/display_backend.hpp"

namespace settings::panes::displays {

namespace hw = mirn::settings_store::hardware;

std::optional<std::filesystem::file_time_type> display_snapshot_time() {
    const auto path = hw::display_snapshot_path();
    if (!path) return std::nullopt;
    std::error_code error;
    const auto time = std::filesystem::last_write_time(*path, error);
    if (error) return std::nullopt;
    return time;
}

DisplayReading read_displays() {
    // The marks first: a change while the displays are read shows at the next look.
    DisplayReading reading;
    reading.generation = hw::display_snapshot_generation();
    reading.modified = display_snapshot_time();
    reading.snapshot = hw::DisplayHardwareSnapshot::load();
    reading.config = hw::DisplayConfig::load();
    return reading;
}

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
