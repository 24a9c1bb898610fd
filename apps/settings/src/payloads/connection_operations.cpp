/*
 * Defines the JSON form of the account, network, Bluetooth and storage payloads, one json_variant
 * per enumeration. Each alternative is tagged with its struct name, and each member is written
 * under its own name. PayloadCodec is then explicitly instantiated for all four once those
 * definitions are in view.
 */
#include "payloads/connection_operations.hpp"

#include "payloads/payload_codec.hpp"

namespace settings::actions {

namespace account {

// Each overload lives in the namespace of its alternatives, so its std::type_identity argument
// selects it by argument-dependent lookup. Add is keyed by "kind", and Open, Edit, Reauthenticate,
// Test and Remove by "id"; the four form structs are units.
auto json_variant(std::type_identity<AccountOperation>) {
    using namespace mirn::json;
    return tagged_union<AccountOperation>(
        "AccountOperation", record<Add>("Add", field("kind", &Add::kind)),
        record<Open>("Open", field("id", &Open::id)), record<Edit>("Edit", field("id", &Edit::id)),
        record<Reauthenticate>("Reauthenticate", field("id", &Reauthenticate::id)),
        unit<SubmitForm>("SubmitForm"), unit<CancelForm>("CancelForm"),
        unit<SubmitReauthentication>("SubmitReauthentication"),
        unit<CancelReauthentication>("CancelReauthentication"),
        record<Test>("Test", field("id", &Test::id)),
        record<Remove>("Remove", field("id", &Remove::id)));
}

}  // namespace account

namespace network {

auto json_variant(std::type_identity<NetworkOperation>) {
    using namespace mirn::json;
    return tagged_union<NetworkOperation>(
        "NetworkOperation", unit<Refresh>("Refresh"),
        record<SetWifiEnabled>("SetWifiEnabled", field("enabled", &SetWifiEnabled::enabled)),
        record<SetWiredEnabled>("SetWiredEnabled", field("enabled", &SetWiredEnabled::enabled)),
        record<SetAirplaneMode>("SetAirplaneMode", field("enabled", &SetAirplaneMode::enabled)),
        record<SetHotspot>("SetHotspot", field("enabled", &SetHotspot::enabled)),
        record<SetMobileBroadband>("SetMobileBroadband",
                                   field("enabled", &SetMobileBroadband::enabled)),
        unit<RunDiagnostics>("RunDiagnostics"));
}

}  // namespace network

namespace bluetooth {

// bluetooth::Refresh and network::Refresh are distinct types, each tagged "Refresh" only within
// its own union.
auto json_variant(std::type_identity<BluetoothOperation>) {
    using namespace mirn::json;
    return tagged_union<BluetoothOperation>(
        "BluetoothOperation",
        record<SetPowered>("SetPowered", field("enabled", &SetPowered::enabled)),
        unit<StartScan>("StartScan"), unit<Refresh>("Refresh"),
        record<Pair>("Pair", field("path", &Pair::path)),
        record<Connect>("Connect", field("path", &Connect::path)),
        record<Disconnect>("Disconnect", field("path", &Disconnect::path)),
        record<Forget>("Forget", field("path", &Forget::path)));
}

}  // namespace bluetooth

namespace storage {

auto json_variant(std::type_identity<StorageOperation>) {
    using namespace mirn::json;
    // Every storage alternative is memberless, so this union carries tags only.
    return tagged_union<StorageOperation>("StorageOperation", unit<CleanupCaches>("CleanupCaches"),
                                          unit<FreeSyncedFiles>("FreeSyncedFiles"),
                                          unit<OpenDisks>("OpenDisks"),
                                          unit<OpenBackups>("OpenBackups"));
}

}  // namespace storage

// Builds the codec members for all four enumerations in this file, after the json_variant
// definitions whose deduced return types they need.
template struct PayloadCodec<AccountOperation>;
template struct PayloadCodec<NetworkOperation>;
template struct PayloadCodec<BluetoothOperation>;
template struct PayloadCodec<StorageOperation>;

}  // namespace settings::actions
