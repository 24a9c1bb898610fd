/*
 * Builds the Bluetooth pane's user-facing texts with fmt, one function for each outcome, each
 * taking the device name, alias or error text it reports. Where a hint or more words follow the
 * error or reason, it is passed through as_sentence first; where the error closes the text, it is
 * appended as given. The reported_ variants name Bluetooth outright, while their status-line twins
 * leave it implied.
 */
#include "panes/bluetooth/bluetooth_messages.hpp"

#include <fmt/format.h>

#include "panes/kit/sentence.hpp"

namespace settings::panes::bluetooth::msg {

std::string power_failed(std::string_view error) {
    return fmt::format("Could not change Bluetooth power: {}", error);
}
std::string discovery_failed(std::string_view error) {
    return fmt::format("Could not change discovery: {}", error);
}
std::string reported_discovery_failed(std::string_view error) {
    return fmt::format("Could not change Bluetooth discovery: {}", error);
}
std::string refresh_failed(std::string_view error) {
    return fmt::format("Could not refresh devices: {}", error);
}
std::string list_unread(const std::optional<std::string>& why) {
    // With no reason given, the text stops at the bare fact; a reason is added through
    // as_sentence.
    if (!why) return "The device list could not be read.";
    return fmt::format("The device list could not be read: {}", as_sentence(*why));
}
std::string reported_refresh_failed(std::string_view error) {
    return fmt::format("Could not refresh Bluetooth devices: {}", error);
}
// The pairing's own agent answers the device's questions and can take no PIN or passkey: a
// device that asks for one fails with that reason, so nothing promises a prompt elsewhere.
std::string pairing(std::string_view name) {
    return fmt::format("Pairing {}\u2026 A device that asks for a PIN or passkey cannot be paired "
                       "from here.",
                       name);
}
std::string paired_and_connected(std::string_view name) {
    return fmt::format("{} is paired and connected.", name);
}
std::string paired_not_connected(std::string_view name, std::string_view reason) {
    return fmt::format("{} paired, but did not connect: {} Use Connect to retry.", name,
                       as_sentence(reason));
}
std::string pair_failed(std::string_view name, std::string_view error) {
    return fmt::format(
        "Could not pair {}: {} Check that it is awake and in pairing mode, then retry.", name,
        as_sentence(error));
}
std::string pairing_cancelled(std::string_view name) {
    return fmt::format("Cancelled pairing {}.", name);
}
std::string cancel_failed(std::string_view error) {
    // Unlike pair_failed, this names no device, so it takes only the error.
    return fmt::format("Could not cancel pairing: {}", error);
}
std::string connected(std::string_view name) { return fmt::format("Connected {}.", name); }
std::string disconnected(std::string_view name) { return fmt::format("Disconnected {}.", name); }
// The word fills the verb slot: word "connect" and name "Mouse" yield "Could not connect Mouse: ",
// then the error as a sentence and the range hint.
std::string link_failed(std::string_view word, std::string_view name, std::string_view error) {
    return fmt::format("Could not {} {}: {} Check that it is awake and in range, then retry.",
                       word, name, as_sentence(error));
}
std::string trusted(std::string_view name) { return fmt::format("{} is now trusted.", name); }
std::string untrusted(std::string_view name) {
    return fmt::format("{} now requires service authorisation.", name);
}
std::string trust_failed(std::string_view error) {
    return fmt::format("Could not change device trust: {}", error);
}
// Names only the new alias, not the name it replaced.
std::string renamed(std::string_view alias) { return fmt::format("Renamed device to {}.", alias); }
std::string rename_failed(std::string_view name, std::string_view error) {
    // The error ends the text, so it is appended raw rather than through as_sentence.
    return fmt::format("Could not rename {}: {}", name, error);
}
std::string rename_needs_name(std::string_view name) {
    return fmt::format("Type a new name for {} first.", name);
}
std::string forget_asked(std::string_view name) {
    return fmt::format("Forget {}? This removes its bond and keys.", name);
}
std::string forgotten(std::string_view name) {
    // The status-line form adds the re-pairing hint; reported_forgotten below drops it.
    return fmt::format("Forgot {}. Pair it again to reconnect.", name);
}
std::string reported_forgotten(std::string_view name) { return fmt::format("Forgot {}.", name); }
std::string forget_failed(std::string_view name, std::string_view error) {
    // As in rename_failed, the error closes the text and is appended unconverted.
    return fmt::format("Could not forget {}: {}", name, error);
}

}  // namespace settings::panes::bluetooth::msg
