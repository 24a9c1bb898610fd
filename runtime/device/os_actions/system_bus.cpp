#include "os_actions/system_bus.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "sim_device/state_path.hpp"

namespace mirn::os_actions::system_bus {
namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr const char* kTimedOut = "org.freedesktop.DBus.Error.Timeout";
// The bus library's own errors (a reply it cannot read as the type asked for) carry the name of
// an errno; a service's errors carry names of their own.
constexpr std::string_view kLocalErrorPrefix = "System.Error.";

Error not_running(const std::string& title) {
    return {ErrorKind::Unavailable, title + " is not running on this system"};
}

}  // namespace

bool is_refusal(const sdbus::Error& error) {
    const std::string& name = error.getName();
    return one_of(name, {"org.freedesktop.DBus.Error.AccessDenied",
                         "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"}) ||
           name.ends_with(".PermissionDenied") || name.ends_with(".NotAuthorized");
}

std::expected<ServiceCall, Error> ServiceCall::open(std::string bus_name, std::string title) {
    // Every area answers from the simulated device when it uses one; this holds for a path that
    // forgot to, so a demo or a test never reaches a service of the machine. It reads the
    // environment as it is now, so a test that speaks to a service's mock while no simulated
    // device is named may do so in a process that used one before.
    if (mirn::sim_device::explicit_state_path()) {
        return std::unexpected(
            Error{ErrorKind::Unavailable, title + " is not reached from a simulated device"});
    }
    std::unique_ptr<sdbus::IConnection> connection;
    try {
        connection = sdbus::createSystemBusConnection();
        connection->setMethodCallTimeout(kCallLimit);
        auto bus = sdbus::createProxy(*connection, kBusName, kBusPath);
        bool owned = false;
        bus->callMethod("NameHasOwner")
            .onInterface(kBusName)
            .withArguments(bus_name)
            .storeResultsTo(owned);
        if (!owned) {
            std::vector<std::string> activatable;
            bus->callMethod("ListActivatableNames")
                .onInterface(kBusName)
                .storeResultsTo(activatable);
            if (std::find(activatable.begin(), activatable.end(), bus_name) == activatable.end()) {
                return std::unexpected(not_running(title));
            }
        }
    } catch (const sdbus::Error&) {
        // No system bus at all: the service cannot be running either.
        return std::unexpected(not_running(title));
    }
    return ServiceCall(std::move(connection), std::move(bus_name), std::move(title));
}

ServiceCall::ServiceCall(std::unique_ptr<sdbus::IConnection> connection, std::string bus_name,
                         std::string title)
    : connection_(std::move(connection)),
      deadline_(std::chrono::steady_clock::now() + kConversationLimit),
      bus_name_(std::move(bus_name)),
      title_(std::move(title)) {}

sdbus::IProxy& ServiceCall::object(const std::string& path) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline_) throw sdbus::Error(kTimedOut, "the conversation's time is up");
    const auto left = deadline_ == std::chrono::steady_clock::time_point::max()
                          ? std::chrono::microseconds(kCallLimit)
                          : std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - now);
    connection_->setMethodCallTimeout(std::min<std::chrono::microseconds>(left, kCallLimit));
    auto& proxy = objects_[path];
    if (!proxy) proxy = sdbus::createProxy(*connection_, bus_name_, path);
    return *proxy;
}

Properties ServiceCall::properties(const std::string& path, const std::string& interface) {
    Properties all;
    object(path)
        .callMethod("GetAll")
        .onInterface(kPropertiesInterface)
        .withArguments(interface)
        .storeResultsTo(all);
    return all;
}

Properties ServiceCall::bounded_properties(const std::string& path, const std::string& interface) {
    sdbus::IProxy& proxy = object(path);
    auto request = proxy.createMethodCall(kPropertiesInterface, "GetAll");
    request << interface;
    auto reply = proxy.callMethod(request);
    Properties all;
    if (!reply.enterContainer("{sv}")) return all;
    while (all.size() < kListLimit && reply.enterDictEntry("sv")) {
        // Texts are read in place, within the answer, and only their bounded part is copied.
        char* name = nullptr;
        reply >> name;
        std::string type;
        std::string contents;
        reply.peekType(type, contents);
        sdbus::Variant value;
        if (contents == "s") {
            char* text = nullptr;
            reply.enterVariant("s");
            reply >> text;
            reply.exitVariant();
            value = sdbus::Variant(bounded_text::name_of(text != nullptr ? text : ""));
        } else {
            reply >> value;
        }
        reply.exitDictEntry();
        // No property this program reads has a name anywhere near that long.
        const std::string_view key(name != nullptr ? name : "");
        if (key.size() <= bounded_text::kNameLimit) all.emplace(std::string(key), std::move(value));
    }
    return all;
}

Error ServiceCall::failure(const sdbus::Error& error) const {
    const std::string& name = error.getName();
    // The bus answers for a service that left it in the middle of a call.
    if (name == "org.freedesktop.DBus.Error.NoReply" &&
        error.getMessage().find("disconnected") != std::string::npos) {
        return not_running(title_);
    }
    if (one_of(name, {"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Timeout",
                      "org.freedesktop.DBus.Error.TimedOut"})) {
        return {ErrorKind::Unavailable, title_ + " did not answer in time"};
    }
    if (one_of(name, {"org.freedesktop.DBus.Error.ServiceUnknown",
                      "org.freedesktop.DBus.Error.NameHasNoOwner",
                      "org.freedesktop.DBus.Error.Disconnected"})) {
        return not_running(title_);
    }
    if (is_refusal(error)) {
        return {ErrorKind::Failed, title_ + " did not allow this change for this user"};
    }
    if (name.starts_with(kLocalErrorPrefix)) return wrong_type();
    if (name.starts_with("org.freedesktop.DBus.Error.InvalidArgs") ||
        name == "org.freedesktop.DBus.Error.InvalidSignature") {
        return malformed(error.getMessage());
    }
    const std::string message = error.getMessage().empty() ? name : error.getMessage();
    return {ErrorKind::Failed, title_ + " reported: " + bounded_text::quoted_message(message)};
}

Error ServiceCall::malformed(const std::string& what) const {
    return {ErrorKind::Failed, title_ + " gave an answer this program does not understand: " +
                                   bounded_text::quoted_message(what)};
}

Error ServiceCall::wrong_type() const {
    return {ErrorKind::Failed,
            title_ + " answered something it should not: a value of the wrong type"};
}

}  // namespace mirn::os_actions::system_bus
