/*
 * Reads and sets brightness on the first output in the document's display section that has a
 * backlight. The stored value is a 0..1 fraction; callers set it as a position on a scale of their
 * own.
 */
#include "os_actions/display.hpp"

#include <cmath>

#include "os_actions/device_access.hpp"

namespace os_actions::display {
namespace {

using detail::fail;
using detail::Json;

// A template over J, so the same search serves const reads and mutable changes; the first backlit
// output in list order wins.
template <class J>
J* backlit_output(J& doc) {
    for (auto& output : doc.at("display").at("outputs")) {
        if (output.at("backlight").template get<bool>()) return &output;
    }
    return nullptr;
}

std::unexpected<Error> no_backlight() {
    return fail(ErrorKind::Unavailable, "no display of this device has an adjustable backlight");
}

}  // namespace

std::expected<float, Error> get_brightness() {
    return detail::read_device([](const Json& doc) -> std::expected<float, Error> {
        const Json* output = backlit_output(doc);
        if (output == nullptr) return no_backlight();
        // Returned as stored, which is a fraction rather than a percent.
        return output->at("brightness").get<float>();
    });
}

bool has_ambient_light_sensor() {
    auto sensor = detail::read_device([](const Json& doc) -> std::expected<bool, Error> {
        return doc.at("display").value("ambient_light_sensor", false);
    });
    // A failed read counts as having no sensor.
    return sensor.value_or(false);
}

std::expected<void, Error> set_brightness(float percent, float maximum) {
    // Both inputs are checked before the document is opened, so bad input never starts a change.
    if (!std::isfinite(maximum) || maximum <= 0.0F) {
        return fail(ErrorKind::Invalid, "the brightness scale must be positive");
    }
    if (!std::isfinite(percent) || percent < 0.0F || percent > maximum) {
        return fail(ErrorKind::Invalid, "brightness must lie between 0 and the scale's maximum");
    }
    return detail::change_device([&](Json& doc) -> std::expected<void, Error> {
        Json* output = backlit_output(doc);
        if (output == nullptr) return no_backlight();
        (*output)["brightness"] = percent / maximum;
        return {};
    });
}

}  // namespace os_actions::display
