// Keys go to the registry's device event controller before the window handles them, as with
// every toolkit: a screen reader hears them there (its commands, key echo) and may consume one.
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>

#include "log/log.hpp"
#include "ui/atspi/bridge_impl.hpp"

namespace mirn::ui::atspi {

using KeyListener = sdbus::Struct<std::string, sdbus::ObjectPath, std::uint32_t, std::uint32_t,
                                  std::vector<sdbus::Struct<std::int32_t, std::int32_t,
                                                            std::string, std::int32_t>>,
                                  std::uint32_t, sdbus::Struct<bool, bool, bool>>;

void Bridge::Impl::follow_key_listeners(Connected& ready) {
    // Followed from before the list is read, so that none is missed; counted on the UI thread,
    // where the connection's messages are handled.
    ready.key_registrations = ready.connection->addMatch(
        "type='signal',interface='" + std::string(kControllerEvents) + "',path='" +
            std::string(kControllerPath) + "'",
        [this](sdbus::Message& message) {
            if (!key_listeners) return;
            if (message.getMemberName() == "KeystrokeListenerRegistered") {
                ++*key_listeners;
            } else if (message.getMemberName() == "KeystrokeListenerDeregistered") {
                key_listeners = std::max(0, *key_listeners - 1);
            }
        });
    try {
        auto controller_proxy = sdbus::createProxy(*ready.connection, std::string(kRegistryName),
                                                   std::string(kControllerPath));
        std::vector<KeyListener> known;
        controller_proxy->callMethod("GetKeystrokeListeners")
            .onInterface(std::string(kControllerInterface))
            .withTimeout(kSetupLimit)
            .storeResultsTo(known);
        ready.key_listeners = static_cast<int>(known.size());
    } catch (const sdbus::Error&) {
        // A registry that cannot list them: keys go to it while anyone listens for events.
        ready.key_listeners.reset();
    }
}

bool Bridge::hears_keys() const {
    const Impl& self = *impl_;
    if (!self.serving || !self.controller) return false;
    return self.key_listeners ? *self.key_listeners > 0 : !self.listeners.empty();
}

std::uint64_t Bridge::offer_key(const DeviceKey& key) {
    Impl& self = *impl_;
    if (!hears_keys()) return 0;
    const std::uint64_t ticket = self.next_key_ticket++;
    using DeviceEvent = sdbus::Struct<std::uint32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::string, bool>;
    try {
        self.controller->callMethodAsync("NotifyListenersSync")
            .onInterface(std::string(kControllerInterface))
            .withTimeout(kKeyAnswerLimit)
            .withArguments(DeviceEvent(key.pressed ? kKeyPressedEvent : kKeyReleasedEvent,
                                       key.keysym, key.keycode, key.modifiers, key.timestamp,
                                       key.text, key.is_text))
            .uponReplyInvoke([impl = &self, ticket](const sdbus::Error* error, bool consumed) {
                impl->key_answers[ticket] = error == nullptr && consumed;
            });
    } catch (const sdbus::Error& error) {
        log::warn("a key could not be handed to assistive technology",
                  {{log::field::kOp, "atspi"}, {log::field::kError, error.what()}});
        return 0;
    }
    // The answer arrives on the bus: the loop must watch it even when nothing else is asked.
    sdbus::IConnection::PollData data = self.connection->getEventLoopPollData();
    self.watcher.arm(data.fd, data.events, data.getPollTimeout());
    return ticket;
}

std::optional<bool> Bridge::key_consumed(std::uint64_t ticket) {
    Impl& self = *impl_;
    const auto found = self.key_answers.find(ticket);
    if (found == self.key_answers.end()) {
        // Without the bus no answer can come.
        if (!self.serving) return false;
        return std::nullopt;
    }
    const bool consumed = found->second;
    self.key_answers.erase(found);
    return consumed;
}

}  // namespace mirn::ui::atspi
