#include "os_actions/system_bus.hpp"

#include <systemd/sd-bus.h>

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

sd_bus_message* raw_message(sdbus::Message& message) {
    // sdbus-c++ keeps the sd-bus message to itself; a type derived from it may name the member.
    struct Raw : sdbus::Message {
        static sd_bus_message* of(sdbus::Message& message) {
            void* sdbus::Message::*member = &Raw::msg_;
            return static_cast<sd_bus_message*>(message.*member);
        }
    };
    return Raw::of(message);
}

namespace {

void check(int result) {
    if (result < 0) throw sdbus::Error("System.Error." + std::to_string(-result), "a value that does not read");
}

// Copies one complete value; answers false at the end of the enclosing container.
bool copy_value(sd_bus_message* from, sd_bus_message* to, std::size_t text_limit) {
    char type = 0;
    const char* peeked = nullptr;
    const int more = sd_bus_message_peek_type(from, &type, &peeked);
    check(more);
    if (more == 0) return false;
    if (type == SD_BUS_TYPE_ARRAY && peeked != nullptr && std::string_view(peeked) == "y") {
        // Bytes are one value (an SSID, a key), not a list of items: copied whole, at once.
        const void* bytes = nullptr;
        std::size_t size = 0;
        check(sd_bus_message_read_array(from, SD_BUS_TYPE_BYTE, &bytes, &size));
        check(sd_bus_message_append_array(to, SD_BUS_TYPE_BYTE, bytes, size));
        return true;
    }
    if (type == SD_BUS_TYPE_ARRAY || type == SD_BUS_TYPE_VARIANT || type == SD_BUS_TYPE_STRUCT ||
        type == SD_BUS_TYPE_DICT_ENTRY) {
        const std::string contents(peeked != nullptr ? peeked : "");
        check(sd_bus_message_enter_container(from, type, contents.c_str()));
        check(sd_bus_message_open_container(to, type, contents.c_str()));
        std::size_t items = 0;
        while (type != SD_BUS_TYPE_ARRAY || items < kListLimit) {
            if (!copy_value(from, to, text_limit)) break;
            ++items;
        }
        // The rest of a long list is stepped over within the answer, never turned into values.
        if (type == SD_BUS_TYPE_ARRAY && items == kListLimit) {
            int skipped = 0;
            while ((skipped = sd_bus_message_skip(from, nullptr)) > 0) {
            }
            check(skipped);
        }
        check(sd_bus_message_exit_container(from));
        check(sd_bus_message_close_container(to));
        return true;
    }
    union {
        std::uint8_t byte;
        int boolean;
        std::int16_t int16;
        std::uint16_t uint16;
        std::int32_t int32;
        std::uint32_t uint32;
        std::int64_t int64;
        std::uint64_t uint64;
        double number;
        const char* text;
        int fd;
    } value{};
    check(sd_bus_message_read_basic(from, type, &value));
    if (type == SD_BUS_TYPE_STRING) {
        const std::string bounded =
            bounded_text::shortened(value.text != nullptr ? value.text : "", text_limit);
        check(sd_bus_message_append_basic(to, type, bounded.c_str()));
    } else if (type == SD_BUS_TYPE_OBJECT_PATH || type == SD_BUS_TYPE_SIGNATURE) {
        check(sd_bus_message_append_basic(to, type, value.text));
    } else {
        check(sd_bus_message_append_basic(to, type, &value));
    }
    return true;
}

}  // namespace

void copy_bounded(sdbus::Message& from, sdbus::Message& to, std::size_t text_limit) {
    copy_value(raw_message(from), raw_message(to), text_limit);
}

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

void ServiceCall::renew() {
    deadline_ = std::chrono::steady_clock::now() + kConversationLimit;
    objects_.clear();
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
        char* name = nullptr;
        reply >> name;
        // The value is copied within its bounds, out of the answer, into a message of its own.
        auto value_message = proxy.createMethodCall(kPropertiesInterface, "Get");
        copy_bounded(reply, value_message, bounded_text::kNameLimit);
        value_message.seal();
        value_message.rewind(true);
        sdbus::Variant value;
        value.deserializeFrom(value_message);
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
