/*
 * Finds the entry of OperationTypes whose command matches, reads the payload as that entry's
 * enumeration and builds its operation key, by folding over the list at compile time.
 */
#include "payloads/operation_key.hpp"

namespace settings::actions {

namespace {

template <class T>
bool key_if_named(std::string_view command, std::string_view entry_command,
                  std::string_view payload, std::expected<std::string, std::string>& key) {
    // For a type outside DeviceLocalOperation this answers false without comparing names, so the
    // fold moves on and the key keeps its unknown-type error.
    if constexpr (!DeviceLocalOperation<T>) {
        return false;
    } else {
        if (entry_command != command) return false;
        auto operation = parse_operation<T>(payload);
        if (!operation) {
            key = std::unexpected(std::move(operation.error().message));
        } else {
            key = operation_key(command, *operation);
        }
        return true;
    }
}

template <class... Entries>
std::expected<std::string, std::string> key_among(detail::TypeList<Entries...>,
                                                  std::string_view command,
                                                  std::string_view payload) {
    // Starts as the unknown-type error, and only a matching entry overwrites it; for example,
    // "settings.account-operation" leaves it unchanged.
    std::expected<std::string, std::string> key =
        std::unexpected(std::string(kUnknownDeviceLocalOperation));
    (key_if_named<typename Entries::type>(command, Entries::kCommand, payload, key) || ...);
    return key;
}

}  // namespace

std::expected<std::string, std::string> canonical_operation_key(std::string_view command,
                                                                std::string_view payload) {
    return key_among(OperationTypes{}, command, payload);
}

}  // namespace settings::actions
