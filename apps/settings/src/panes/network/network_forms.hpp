#pragma once

// The records the pane builds from its forms: the enterprise Wi-Fi request, a profile's policy
// patch and its IPv4 settings. The operating-system layer validates what they carry.

#include <string_view>

#include "collab/document.hpp"
#include "os_actions/network/network.hpp"

namespace settings::panes::network {

// The enterprise form as typed; an unknown method is PEAP, the inner method lower-cased.
mirn::os_actions::network::EnterpriseWifiConfiguration enterprise_request(
    const mirn::collab::Document& document);

// What the policy editor changes against the profile's current values: a part the person left
// as it is, or whose current value cannot be read, stays unchanged.
mirn::os_actions::network::ConnectionPolicyPatch policy_patch(
    const mirn::collab::Document& document, std::string_view uuid,
    const mirn::os_actions::network::ProfileSettings& current);

// The IPv4 editor's values; a missing "automatic" is false.
mirn::os_actions::network::Ipv4Settings ipv4_settings(const mirn::collab::Document& document,
                                                      std::string_view uuid);

}  // namespace settings::panes::network
