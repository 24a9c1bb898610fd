#pragma once

#include <string>
#include <string_view>

namespace mirn::actions {

// What an action is about, shown to people who review or audit it. Empty texts are unknown.
struct ActionContext {
    std::string label;
    std::string summary;
    std::string resource_id;
    std::string resource_kind;
    std::string title;
    std::string app_id;
    std::string app_name;

    // This context with every unknown part taken from the host's.
    ActionContext enriched_by(const ActionContext& host) const;
    ActionContext with_app(std::string id, std::string name) &&;

    friend bool operator==(const ActionContext&, const ActionContext&) = default;
};

// A label for people made from a code identifier: words split at '-', '_', '.', ' ' and at
// lower-to-upper case changes, lower-cased except all-capital words, the first letter capital.
// "SetSetting" -> "Set setting", "set-charge-cap" -> "Set charge cap", "HTTPProxy" -> "HTTP proxy".
std::string humanize_identifier(std::string_view identifier);

}  // namespace mirn::actions
