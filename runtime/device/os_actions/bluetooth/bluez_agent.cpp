/*
 * Serves the BlueZ pairing agent. The constructor registers every `Agent1` method on `kAgentPath`
 * and then starts the connection's event loop in the background; the destructor stops that loop
 * before dropping the object. Any question needing a PIN, passkey, comparison or authorization
 * records a reason and throws `kAgentRejected`, so BlueZ fails the pairing. `refusal` then returns
 * the first reason, with a mutex guarding it because the handlers run on the loop's own thread.
 */
#include "os_actions/bluetooth/bluez_agent.hpp"

#include "os_actions/bluetooth/bluez_bus.hpp"

namespace mirn::os_actions::bluez::daemon {

PairingAgent::PairingAgent(sdbus::IConnection& connection)
    : connection_(connection), object_(sdbus::createObject(connection, kAgentPath)) {
    // The reason is recorded before the throw, because the throw only becomes the bus error reply
    // and is not seen by this program.
    const auto refuse_with = [this](std::string why) {
        record(why);
        throw sdbus::Error(kAgentRejected, std::move(why));
    };
    // `Release` needs no work but still gets an empty reply.
    object_->registerMethod("Release").onInterface(kAgent).implementedAs([] {});
    object_->registerMethod("Cancel").onInterface(kAgent).implementedAs(
        [this] { record("the device cancelled the pairing"); });
    object_->registerMethod("RequestPinCode")
        .onInterface(kAgent)
        .implementedAs([refuse_with](const sdbus::ObjectPath&) -> std::string {
            // The return after `refuse_with` is never reached; it only gives the lambda the return
            // type the method's signature needs.
            refuse_with("it asks for a PIN code, which Settings cannot take");
            return {};
        });
    object_->registerMethod("DisplayPinCode")
        .onInterface(kAgent)
        .implementedAs([refuse_with](const sdbus::ObjectPath&, const std::string&) {
            refuse_with("it asks for a PIN code to be typed on it, which Settings cannot show");
        });
    object_->registerMethod("RequestPasskey")
        .onInterface(kAgent)
        .implementedAs([refuse_with](const sdbus::ObjectPath&) -> std::uint32_t {
            refuse_with("it asks for a passkey, which Settings cannot take");
            return 0;
        });
    object_->registerMethod("DisplayPasskey")
        .onInterface(kAgent)
        .implementedAs([refuse_with](const sdbus::ObjectPath&, std::uint32_t, std::uint16_t) {
            refuse_with("it asks for a passkey to be typed on it, which Settings cannot show");
        });
    object_->registerMethod("RequestConfirmation")
        .onInterface(kAgent)
        .implementedAs([refuse_with](const sdbus::ObjectPath&, std::uint32_t) {
            refuse_with("it asks to compare a passkey, which Settings cannot show");
        });
    object_->registerMethod("RequestAuthorization")
        .onInterface(kAgent)
        .implementedAs([refuse_with](const sdbus::ObjectPath&) {
            refuse_with("it asks to be let in without a request from this machine");
        });
    object_->registerMethod("AuthorizeService")
        .onInterface(kAgent)
        .implementedAs([refuse_with](const sdbus::ObjectPath&, const std::string&) {
            refuse_with("it asks to use a service that was not requested");
        });
    object_->finishRegistration();
    // The loop starts only after `finishRegistration`, so every method is in place before any call
    // can arrive.
    connection_.enterEventLoopAsync();
}

// The loop stops before the object goes, so no question arrives at a half-gone agent.
PairingAgent::~PairingAgent() {
    connection_.leaveEventLoop();
    object_.reset();
}

std::optional<std::string> PairingAgent::refusal() const {
    std::lock_guard guard(lock_);
    return refusal_;
}

void PairingAgent::record(const std::string& why) {
    std::lock_guard guard(lock_);
    // Only the first reason is kept, so a `Cancel` that follows a refusal does not replace it.
    if (!refusal_) refusal_ = why;
}

}  // namespace mirn::os_actions::bluez::daemon
