#pragma once

// For os_actions/privacy.cpp only: the "privacy" section of the device document as a record.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::os_actions::privacy::stored {

struct Privacy {
    bool camera_present = false;
    std::uint8_t camera_kill_switch = 0;
    std::uint8_t microphone_kill_switch = 0;
    std::vector<std::string> camera_uses;  // the names of the applications using the camera
};

inline auto json_record(std::type_identity<Privacy>) {
    using namespace mirn::json;
    using P = Privacy;
    return record<P>("Privacy", field("camera_present", &P::camera_present),
                     field("camera_kill_switch", &P::camera_kill_switch),
                     field("microphone_kill_switch", &P::microphone_kill_switch),
                     field("camera_uses", &P::camera_uses));
}

}  // namespace mirn::os_actions::privacy::stored
