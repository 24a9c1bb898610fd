/*
 * Converts device roles and replication policies to and from their wire text and their display
 * labels, using two constant tables. Role output indexes the table directly, while every other
 * lookup is a linear search. Policy output falls back to on-demand for a policy not in its table,
 * and unknown policy wire text reads as ReplicationPolicy::other. room_workspace_id reads the
 * number out of a "workspace-" room name.
 */
#include "relay_protocol/device_role.hpp"

#include <array>
#include <utility>

namespace mirn::relay_protocol {
namespace {

struct RoleText {
    DeviceRole role;
    std::string_view wire;
    std::string_view label;
};
// role_wire_text and role_label index this table by the role's underlying value, so the entries
// must stay in the same order as the enumerators.
constexpr std::array<RoleText, 3> kRoles = {{
    {DeviceRole::interactive, "interactive", "Personal device"},
    {DeviceRole::always_on, "always-on", "Always-on server"},
    {DeviceRole::hybrid, "hybrid", "Available while active"},
}};

struct PolicyText {
    ReplicationPolicy policy;
    std::string_view wire;
    std::string_view label;
};
constexpr std::array<PolicyText, 3> kPolicies = {{
    {ReplicationPolicy::workspace_only, "workspace-only", "Workspace state"},
    {ReplicationPolicy::on_demand, "on-demand", "On demand"},
    {ReplicationPolicy::full, "full", "Full workspace copy"},
}};

const PolicyText& policy_text(ReplicationPolicy policy) {
    for (const PolicyText& text : kPolicies) {
        if (text.policy == policy) return text;
    }
    return kPolicies[1];  // any other policy is on-demand
}

}  // namespace

std::string_view role_wire_text(DeviceRole role) { return kRoles[std::to_underlying(role)].wire; }
std::string_view role_label(DeviceRole role) { return kRoles[std::to_underlying(role)].label; }

std::optional<DeviceRole> role_from_wire_text(std::string_view text) {
    for (const RoleText& role : kRoles) {
        if (role.wire == text) return role.role;
    }
    return std::nullopt;
}

std::optional<DeviceRole> role_from_label(std::string_view label) {
    for (const RoleText& role : kRoles) {
        if (role.label == label) return role.role;
    }
    return std::nullopt;
}

std::string_view replication_wire_text(ReplicationPolicy policy) {
    return policy_text(policy).wire;
}
std::string_view replication_label(ReplicationPolicy policy) { return policy_text(policy).label; }

// Unknown wire text maps to other rather than to nothing, and policy_text writes other back out as
// "on-demand".
ReplicationPolicy replication_from_wire_text(std::string_view text) {
    for (const PolicyText& policy : kPolicies) {
        if (policy.wire == text) return policy.policy;
    }
    return ReplicationPolicy::other;
}

// An unknown label gives nothing, unlike unknown wire text.
std::optional<ReplicationPolicy> replication_from_label(std::string_view label) {
    for (const PolicyText& policy : kPolicies) {
        if (policy.label == label) return policy.policy;
    }
    return std::nullopt;
}

}  // namespace mirn::relay_protocol

#include <charconv>

namespace mirn::relay_protocol {

std::optional<std::uint64_t> room_workspace_id(std::string_view room) {
    constexpr std::string_view kPrefix = "workspace-";
    if (!room.starts_with(kPrefix)) return std::nullopt;
    const std::string_view digits = room.substr(kPrefix.size());
    // For example, "workspace-42" gives 42, while "workspace-" and "workspace-+4" give nothing.
    if (digits.empty() || digits.front() == '+') return std::nullopt;
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // Trailing text, or a value beyond the uint64 range, also gives nothing: "workspace-42a"
    // fails, and so does a number of twenty-one digits.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return id;
}

}  // namespace mirn::relay_protocol
