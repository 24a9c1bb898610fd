/*
 * Declares the printer, user, agent-model, device-mesh and agent-provider operations as plain
 * structs, each holding the arguments of one action, and groups them per command into std::variant
 * enumerations. Identifiers are text, apart from device_mesh::SetWorkspace's numeric id. The types
 * validate no member, and the defaulted operator== compares all members, so two values are equal
 * exactly when every argument matches.
 */
#pragma once

// Payloads of the printer, user, agent-model, device-mesh and agent-provider commands.
// Each enumeration is a std::variant of one struct per variant, in declaration order; a
// struct without members is a unit variant. Read and write them with actions/payload.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace settings::actions {

namespace printer {

// Unit variants: any two Refresh values are equal, so all such requests share one operation key.
struct Refresh {
    bool operator==(const Refresh&) const = default;
};
struct Discover {
    bool operator==(const Discover&) const = default;
};
struct SetDefault {
    std::string name;
    bool operator==(const SetDefault&) const = default;
};
// name selects the printer, and equality compares both name and enabled, so enabling and disabling
// one printer are different operations.
struct SetEnabled {
    std::string name;
    bool enabled = false;
    bool operator==(const SetEnabled&) const = default;
};
struct Remove {
    std::string name;
    bool operator==(const Remove&) const = default;
};
// The job id is text, so ids are compared and keyed as strings, not as numbers.
struct CancelJob {
    std::string id;
    bool operator==(const CancelJob&) const = default;
};
struct RetryJob {
    std::string id;
    bool operator==(const RetryJob&) const = default;
};

}  // namespace printer

// The payload of "settings.printer-operation".
using PrinterOperation =
    std::variant<printer::Refresh, printer::Discover, printer::SetDefault, printer::SetEnabled,
                 printer::Remove, printer::CancelJob, printer::RetryJob>;

namespace user {

struct SetAdmin {
    std::string username;
    bool admin = false;
    bool operator==(const SetAdmin&) const = default;
};
struct SetAutologin {
    std::string username;
    bool enabled = false;
    bool operator==(const SetAutologin&) const = default;
};
// A distinct type from printer::Remove and the other Remove structs despite the shared name;
// remove_files starts as false.
struct Remove {
    std::string username;
    bool remove_files = false;
    bool operator==(const Remove&) const = default;
};

}  // namespace user

// The payload of "settings.user-operation".
using UserOperation = std::variant<user::SetAdmin, user::SetAutologin, user::Remove>;

namespace agent_model {

struct StageAccelerator {
    bool operator==(const StageAccelerator&) const = default;
};
// Install and Retry carry both id and revision, so one model at two revisions gives two distinct
// operations.
struct Install {
    std::string id;
    std::string revision;
    bool operator==(const Install&) const = default;
};
struct Start {
    std::string id;
    bool operator==(const Start&) const = default;
};
struct Stop {
    std::string id;
    bool operator==(const Stop&) const = default;
};
struct Retry {
    std::string id;
    std::string revision;
    bool operator==(const Retry&) const = default;
};
struct Remove {
    std::string id;
    bool operator==(const Remove&) const = default;
};

}  // namespace agent_model

// The payload of "settings.agent-model-operation".
using AgentModelOperation =
    std::variant<agent_model::StageAccelerator, agent_model::Install, agent_model::Start,
                 agent_model::Stop, agent_model::Retry, agent_model::Remove>;

namespace device_mesh {

struct SetRole {
    std::string role;
    bool operator==(const SetRole&) const = default;
};
struct SetReplication {
    std::string replication;
    bool operator==(const SetReplication&) const = default;
};
struct SetService {
    std::string service;
    bool enabled = false;
    bool operator==(const SetService&) const = default;
};
// The only numeric identifier among these payloads; 0 is merely its default, and nothing here
// treats it specially.
struct SetWorkspace {
    std::uint64_t id = 0;
    bool enabled = false;
    bool operator==(const SetWorkspace&) const = default;
};

}  // namespace device_mesh

// The payload of "settings.device-mesh-operation".
using DeviceMeshOperation = std::variant<device_mesh::SetRole, device_mesh::SetReplication,
                                         device_mesh::SetService, device_mesh::SetWorkspace>;

namespace agent_provider {

// Unlike the other agent-provider variants, Add carries no id, only the protocol.
struct Add {
    std::string protocol;
    bool operator==(const Add&) const = default;
};
struct SetProtocol {
    std::string id;
    std::string protocol;
    bool operator==(const SetProtocol&) const = default;
};
struct SetEnabled {
    std::string id;
    bool enabled = false;
    bool operator==(const SetEnabled&) const = default;
};
struct Remove {
    std::string id;
    bool operator==(const Remove&) const = default;
};
struct SetDefault {
    std::string id;
    bool operator==(const SetDefault&) const = default;
};
// model is optional: std::nullopt and an empty string are different values, and the defaulted ==
// tells them apart.
struct SetDetails {
    std::string id;
    std::string label;
    std::string endpoint;
    std::optional<std::string> model;
    bool operator==(const SetDetails&) const = default;
};

}  // namespace agent_provider

// The payload of "settings.agent-provider-operation".
using AgentProviderOperation =
    std::variant<agent_provider::Add, agent_provider::SetProtocol, agent_provider::SetEnabled,
                 agent_provider::Remove, agent_provider::SetDefault, agent_provider::SetDetails>;

}  // namespace settings::actions
