/*
 * Declares the account, network, Bluetooth and storage command payloads as small value structs
 * with defaulted equality, and groups each namespace into one std::variant. Account and Bluetooth
 * payloads mostly carry one string: a kind, an id or a path. Network payloads carry one flag or
 * none, and storage payloads carry none. Default-built, the four variants hold account::Add with
 * an empty kind, network::Refresh, bluetooth::SetPowered with enabled false, and
 * storage::CleanupCaches.
 */
#pragma once

// Payloads of the account, network, Bluetooth and storage commands.
// Each enumeration is a std::variant of one struct per variant, in declaration order; a
// struct without members is a unit variant. Read and write them with actions/payload.hpp.

#include <string>
#include <variant>

namespace settings::actions {

namespace account {

// Keyed by kind, whereas Open, Edit, Reauthenticate, Test and Remove are keyed by id. Both strings
// default to empty.
struct Add {
    std::string kind;
    bool operator==(const Add&) const = default;
};
struct Open {
    std::string id;
    bool operator==(const Open&) const = default;
};
struct Edit {
    std::string id;
    bool operator==(const Edit&) const = default;
};
struct Reauthenticate {
    std::string id;
    bool operator==(const Reauthenticate&) const = default;
};
// SubmitForm through CancelReauthentication carry no id. Any two values of one of them compare
// equal, and each encodes as a tag alone.
struct SubmitForm {
    bool operator==(const SubmitForm&) const = default;
};
struct CancelForm {
    bool operator==(const CancelForm&) const = default;
};
struct SubmitReauthentication {
    bool operator==(const SubmitReauthentication&) const = default;
};
struct CancelReauthentication {
    bool operator==(const CancelReauthentication&) const = default;
};
struct Test {
    std::string id;
    bool operator==(const Test&) const = default;
};
struct Remove {
    std::string id;
    bool operator==(const Remove&) const = default;
};

}  // namespace account

// The payload of "settings.account-operation".
using AccountOperation =
    std::variant<account::Add, account::Open, account::Edit, account::Reauthenticate,
                 account::SubmitForm, account::CancelForm, account::SubmitReauthentication,
                 account::CancelReauthentication, account::Test, account::Remove>;

namespace network {

// Shares its name with bluetooth::Refresh but is a separate type, so code that matches on types
// must qualify the namespace.
struct Refresh {
    bool operator==(const Refresh&) const = default;
};
// SetWifiEnabled through SetMobileBroadband each carry one flag, false by default.
struct SetWifiEnabled {
    bool enabled = false;
    bool operator==(const SetWifiEnabled&) const = default;
};
struct SetWiredEnabled {
    bool enabled = false;
    bool operator==(const SetWiredEnabled&) const = default;
};
struct SetAirplaneMode {
    bool enabled = false;
    bool operator==(const SetAirplaneMode&) const = default;
};
struct SetHotspot {
    bool enabled = false;
    bool operator==(const SetHotspot&) const = default;
};
struct SetMobileBroadband {
    bool enabled = false;
    bool operator==(const SetMobileBroadband&) const = default;
};
struct RunDiagnostics {
    bool operator==(const RunDiagnostics&) const = default;
};

}  // namespace network

// The payload of "settings.network-operation".
using NetworkOperation =
    std::variant<network::Refresh, network::SetWifiEnabled, network::SetWiredEnabled,
                 network::SetAirplaneMode, network::SetHotspot, network::SetMobileBroadband,
                 network::RunDiagnostics>;

namespace bluetooth {

struct SetPowered {
    bool enabled = false;
    bool operator==(const SetPowered&) const = default;
};
struct StartScan {
    bool operator==(const StartScan&) const = default;
};
struct Refresh {
    bool operator==(const Refresh&) const = default;
};
// Pair, Connect, Disconnect and Forget each name their target by a path string, empty by default.
struct Pair {
    std::string path;
    bool operator==(const Pair&) const = default;
};
struct Connect {
    std::string path;
    bool operator==(const Connect&) const = default;
};
struct Disconnect {
    std::string path;
    bool operator==(const Disconnect&) const = default;
};
struct Forget {
    std::string path;
    bool operator==(const Forget&) const = default;
};

}  // namespace bluetooth

// The payload of "settings.bluetooth-operation".
using BluetoothOperation =
    std::variant<bluetooth::SetPowered, bluetooth::StartScan, bluetooth::Refresh, bluetooth::Pair,
                 bluetooth::Connect, bluetooth::Disconnect, bluetooth::Forget>;

namespace storage {

// All four storage payloads are memberless, so a StorageOperation differs only by which
// alternative it holds.
struct CleanupCaches {
    bool operator==(const CleanupCaches&) const = default;
};
struct FreeSyncedFiles {
    bool operator==(const FreeSyncedFiles&) const = default;
};
struct OpenDisks {
    bool operator==(const OpenDisks&) const = default;
};
struct OpenBackups {
    bool operator==(const OpenBackups&) const = default;
};

}  // namespace storage

// The payload of "settings.storage-operation".
using StorageOperation = std::variant<storage::CleanupCaches, storage::FreeSyncedFiles,
                                      storage::OpenDisks, storage::OpenBackups>;

}  // namespace settings::actions
