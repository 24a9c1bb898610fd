#pragma once

// The JSON forms of OutputMode ({"width","height","refresh_mhz"}, or a three-number array) and
// OutputTransform (its variant name), as display payloads carry them.

#include <type_traits>

#include "json/json.hpp"
#include "settings_store/hardware/output_mode.hpp"

namespace mirn::settings_store::hardware {

constexpr auto json_record(std::type_identity<OutputMode>) {
    using namespace mirn::json;
    return record<OutputMode>("OutputMode", field("width", &OutputMode::width),
                              field("height", &OutputMode::height),
                              field("refresh_mhz", &OutputMode::refresh_mhz));
}

constexpr auto json_enum(std::type_identity<OutputTransform>) {
    return mirn::json::enumeration<OutputTransform>("OutputTransform",
                                                    {{OutputTransform::normal, "normal"},
                                                     {OutputTransform::rotate90, "rotate90"},
                                                     {OutputTransform::rotate180, "rotate180"},
                                                     {OutputTransform::rotate270, "rotate270"}});
}

}  // namespace mirn::settings_store::hardware
