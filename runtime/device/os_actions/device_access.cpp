/*
 * Turns a record kit refusal into the error a person reads. Also merges a rewritten section back
 * into the device document so unchanged values keep their form.
 */
#include "os_actions/device_access.hpp"

#include <nlohmann/json.hpp>

namespace mirn::os_actions::detail {

Error refused_member(std::string_view section, const mirn::json::LocatedError& refused) {
    std::string member(section);
    // A field path gets a dot and an index path does not: section bluetooth with path
    // devices[2].paired gives bluetooth.devices[2].paired, while path [0] gives bluetooth[0].
    if (!refused.path.empty()) {
        if (refused.path.front() != '[') member += '.';
        member += refused.path;
    }
    // The member's path and the record kit's words are for the log; a person reads which part
    // of the device could not be used.
    const mirn::sim_device::Error reported = mirn::sim_device::report_failure(
        "the " + std::string(section) + " settings in the device state are damaged",
        "device state member " + member + " is not valid: " + refused.error.reason);
    return {ErrorKind::Failed, reported.message};
}

void merge_into(Json& existing, const Json& updated) {
    if (existing.is_object() && updated.is_object()) {
        for (const auto& [name, value] : updated.items()) {
            const auto found = existing.find(name);
            if (found != existing.end()) {
                // A present member updated to null is set to null here, not removed.
                merge_into(*found, value);
            } else if (!value.is_null()) {
                existing[name] = value;
            }
        }
        return;
    }
    // An array whose length changed is replaced whole: a device list going from 3 to 4 entries is
    // rewritten.
    if (existing.is_array() && updated.is_array() && existing.size() == updated.size()) {
        for (std::size_t i = 0; i < existing.size(); ++i) merge_into(existing[i], updated[i]);
        return;
    }
    if (existing != updated) existing = updated;
}

}  // namespace mirn::os_actions::detail
