/*
 * Describes how each printer, user, agent-model, device-mesh and agent-provider variant is spelt
 * in JSON, and instantiates the payload codec for these five types. Each json_variant names its
 * enumeration, gives every alternative a tag as a unit or a record, and maps record members to
 * JSON member names. These strings become part of the payload text and, for the device-local
 * types, of every operation key.
 */
#include "payloads/service_operations.hpp"

#include "payloads/payload_codec.hpp"

namespace settings::actions {

namespace printer {

// Placing it in namespace printer lets argument-dependent lookup on
// std::type_identity<PrinterOperation> reach it through the variant's alternatives. For example,
// SetEnabled is written as {"SetEnabled":{"name":"x","enabled":true}} and Refresh as "Refresh".
auto json_variant(std::type_identity<PrinterOperation>) {
    using namespace mirn::json;
    return tagged_union<PrinterOperation>(
        "PrinterOperation", unit<Refresh>("Refresh"), unit<Discover>("Discover"),
        record<SetDefault>("SetDefault", field("name", &SetDefault::name)),
        record<SetEnabled>("SetEnabled", field("name", &SetEnabled::name),
                           field("enabled", &SetEnabled::enabled)),
        record<Remove>("Remove", field("name", &Remove::name)),
        record<CancelJob>("CancelJob", field("id", &CancelJob::id)),
        record<RetryJob>("RetryJob", field("id", &RetryJob::id)));
}

}  // namespace printer

namespace user {

// Keys are the compact JSON, so renaming a tag or the "username" member would change every key
// made for a user operation.
auto json_variant(std::type_identity<UserOperation>) {
    using namespace mirn::json;
    return tagged_union<UserOperation>(
        "UserOperation",
        record<SetAdmin>("SetAdmin", field("username", &SetAdmin::username),
                         field("admin", &SetAdmin::admin)),
        record<SetAutologin>("SetAutologin", field("username", &SetAutologin::username),
                             field("enabled", &SetAutologin::enabled)),
        record<Remove>("Remove", field("username", &Remove::username),
                       field("remove_files", &Remove::remove_files)));
}

}  // namespace user

namespace agent_model {

// StageAccelerator is a unit tag, and the other alternatives name a model by id. Install and Retry
// list revision after id, matching the struct member order that the array form of a record reads.
auto json_variant(std::type_identity<AgentModelOperation>) {
    using namespace mirn::json;
    return tagged_union<AgentModelOperation>(
        "AgentModelOperation", unit<StageAccelerator>("StageAccelerator"),
        record<Install>("Install", field("id", &Install::id),
                        field("revision", &Install::revision)),
        record<Start>("Start", field("id", &Start::id)),
        record<Stop>("Stop", field("id", &Stop::id)),
        record<Retry>("Retry", field("id", &Retry::id), field("revision", &Retry::revision)),
        record<Remove>("Remove", field("id", &Remove::id)));
}

}  // namespace agent_model

namespace device_mesh {

// SetWorkspace's id is a uint64_t, so its JSON member is a number, while the other alternatives
// carry only text and booleans.
auto json_variant(std::type_identity<DeviceMeshOperation>) {
    using namespace mirn::json;
    return tagged_union<DeviceMeshOperation>(
        "DeviceMeshOperation", record<SetRole>("SetRole", field("role", &SetRole::role)),
        record<SetReplication>("SetReplication",
                               field("replication", &SetReplication::replication)),
        record<SetService>("SetService", field("service", &SetService::service),
                           field("enabled", &SetService::enabled)),
        record<SetWorkspace>("SetWorkspace", field("id", &SetWorkspace::id),
                             field("enabled", &SetWorkspace::enabled)));
}

}  // namespace device_mesh

namespace agent_provider {

// AgentProviderOperation is not device-local, so these tags never appear in an operation key,
// though they still fix the payload text.
auto json_variant(std::type_identity<AgentProviderOperation>) {
    using namespace mirn::json;
    return tagged_union<AgentProviderOperation>(
        "AgentProviderOperation", record<Add>("Add", field("protocol", &Add::protocol)),
        record<SetProtocol>("SetProtocol", field("id", &SetProtocol::id),
                            field("protocol", &SetProtocol::protocol)),
        record<SetEnabled>("SetEnabled", field("id", &SetEnabled::id),
                           field("enabled", &SetEnabled::enabled)),
        record<Remove>("Remove", field("id", &Remove::id)),
        record<SetDefault>("SetDefault", field("id", &SetDefault::id)),
        record<SetDetails>(
            "SetDetails", field("id", &SetDetails::id), field("label", &SetDetails::label),
            field("endpoint", &SetDetails::endpoint), field("model", &SetDetails::model)));
}

}  // namespace agent_provider

// These explicit instantiations define write, write_finite and read for the five types in this
// file, so code that includes only payload.hpp, which declares them, can link against them.
template struct PayloadCodec<PrinterOperation>;
template struct PayloadCodec<UserOperation>;
template struct PayloadCodec<AgentModelOperation>;
template struct PayloadCodec<DeviceMeshOperation>;
template struct PayloadCodec<AgentProviderOperation>;

}  // namespace settings::actions
