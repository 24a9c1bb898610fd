/*
 * Provides support for the os_actions device-document layer. One helper turns a located JSON
 * validation error into an os_actions error; the other merges an updated document into an existing
 * one in place.
 */
#include "os_actions/device_access.hpp"

#include <nlohmann/json.hpp>

namespace os_actions::detail {

// The member path is appended to the section name, with a dot unless the path starts with an
// index. E.g. "battery" with "state" gives "battery.state", and with "[2].name" gives
// "battery[2].name".
Error refused_member(std::string_view section, const mirn::json::LocatedError& refused) {
    std::string member(section);
    if (!refused.path.empty()) {
        if (refused.path.front() != '[') member += '.';
        member += refused.path;
    }
    return {ErrorKind::Failed,
            "device state member " + member + " is not valid: " + refused.error.reason};
}

// Objects merge key by key, recursing into keys both sides have; new keys are added unless null.
// Arrays of equal length merge element by element. Anything else is replaced only when it differs.
void merge_into(Json& existing, const Json& updated) {
    if (existing.is_object() && updated.is_object()) {
        for (const auto& [name, value] : updated.items()) {
            const auto found = existing.find(name);
            if (found != existing.end()) {
                merge_into(*found, value);
            } else if (!value.is_null()) {
                existing[name] = value;
            }
        }
        return;
    }
    if (existing.is_array() && updated.is_array() && existing.size() == updated.size()) {
        for (std::size_t i = 0; i < existing.size(); ++i) merge_into(existing[i], updated[i]);
        return;
    }
    if (existing != updated) existing = updated;
}

}  // namespace os_actions::detail
