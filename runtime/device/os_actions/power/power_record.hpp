#pragma once

// For os_actions/power/power.cpp only: the "power" section of the device document as a record.

#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::os_actions::power::stored {

struct Power {
    std::string profile;
    std::vector<std::string> available;  // the profile ids the device offers
};

inline auto json_record(std::type_identity<Power>) {
    using namespace mirn::json;
    return record<Power>("Power", field("profile", &Power::profile),
                         field("available", &Power::available));
}

}  // namespace mirn::os_actions::power::stored
