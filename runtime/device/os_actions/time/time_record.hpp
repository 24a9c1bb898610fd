#pragma once

// For os_actions/time.cpp only: the "time" section of the device document as a record.

#include <optional>
#include <string>
#include <type_traits>

#include "json/json.hpp"

namespace mirn::os_actions::time::stored {

struct Time {
    std::optional<std::string> timezone;
    std::optional<bool> ntp;
    std::optional<std::string> ntp_server;
    std::optional<bool> synchronized;
};

inline auto json_record(std::type_identity<Time>) {
    using namespace mirn::json;
    return record<Time>("Time", field("timezone", &Time::timezone), field("ntp", &Time::ntp),
                        field("ntp_server", &Time::ntp_server),
                        field("synchronized", &Time::synchronized));
}

}  // namespace mirn::os_actions::time::stored
