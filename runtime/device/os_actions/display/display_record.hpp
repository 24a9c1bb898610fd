#pragma once

// For os_actions/display/display.cpp only: the members of the "display" section that the backlight
// reads and writes; the section's other members stay as they are.

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::os_actions::display::stored {

struct Output {
    std::string connector;
    bool backlight = false;
    std::optional<double> brightness;  // 0.0 to 1.0 on a backlit output
};

struct Display {
    bool ambient_light_sensor = false;
    std::vector<Output> outputs;
};

inline auto json_record(std::type_identity<Output>) {
    using namespace mirn::json;
    return record<Output>("Output", field("connector", &Output::connector),
                          field("backlight", &Output::backlight).or_value(false),
                          field("brightness", &Output::brightness));
}

inline auto json_record(std::type_identity<Display>) {
    using namespace mirn::json;
    return record<Display>(
        "Display", field("ambient_light_sensor", &Display::ambient_light_sensor).or_value(false),
        field("outputs", &Display::outputs));
}

}  // namespace mirn::os_actions::display::stored
