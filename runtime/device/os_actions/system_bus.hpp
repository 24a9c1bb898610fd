#pragma once

// For the implementation files of os_actions only: one operation's conversation with a system
// service. Each operation opens its own connection (sd-bus connections belong to one thread and
// operations run on whichever worker called them), checks the service is there before asking
// it anything, and waits at most the time limit for each answer. The bus is the one
// DBUS_SYSTEM_BUS_ADDRESS names, else the machine's.

#include <sdbus-c++/sdbus-c++.h>

struct sd_bus_message;

#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bounded_text/bounded_text.hpp"
#include "os_actions/error.hpp"
#include "os_actions/system_bus_limits.hpp"

namespace mirn::os_actions::system_bus {

// The most items of one list read from a service (see bounded_text::kListLimit).
inline constexpr std::size_t kListLimit = bounded_text::kListLimit;

using Properties = std::map<std::string, sdbus::Variant>;

class ServiceCall {
  public:
    // Connects and checks that `bus_name` has an owner or can be started; `title` names the
    // service in failure texts ("NetworkManager is not running on this system").
    static std::expected<ServiceCall, Error> open(std::string bus_name, std::string title);

    // A proxy of the service's object at `path`, kept for the rest of the operation. The next
    // call through it waits for what is left of the conversation at most; once nothing is left,
    // it throws the bus's time-out error instead.
    sdbus::IProxy& object(const std::string& path);

    Properties properties(const std::string& path, const std::string& interface);
    // The same, bounded as it is read (see copy_bounded) and the answer let go at once: a
    // service's 1 MiB name or 100,000-item list is never copied whole. For the properties of a
    // service whose texts are only shown or compared with short words, never matched whole.
    Properties bounded_properties(const std::string& path, const std::string& interface);
    template <class T>
    T property(const std::string& path, const std::string& interface, const std::string& name) {
        const sdbus::Variant value = object(path).getProperty(name).onInterface(interface);
        return value.get<T>();
    }
    template <class T>
    void set_property(const std::string& path, const std::string& interface,
                      const std::string& name, const T& value) {
        object(path).setProperty(name).onInterface(interface).toValue(value);
    }

    // The failure text for an error the service (or the bus) answered.
    Error failure(const sdbus::Error& error) const;
    // The failure text for an answer of the wrong shape; `what` is quoted within a bound.
    Error malformed(const std::string& what) const;
    // The failure text for an answer of the wrong type, as the bus library reports it.
    Error wrong_type() const;
    const std::string& title() const { return title_; }
    // Whether the conversation's time is up (see kConversationLimit).
    bool out_of_time() const { return std::chrono::steady_clock::now() >= deadline_; }
    // Lifts kConversationLimit for an operation that waits on the person or the device (an
    // authorisation prompt, a pairing, a discovery kept running): each call keeps its own limit.
    void wait_on_person() { deadline_ = std::chrono::steady_clock::time_point::max(); }
    // The operation's own connection, for an object the service calls back during it.
    sdbus::IConnection& connection() { return *connection_; }
    // Begins another operation on the same connection (see KeptConversation): its own
    // conversation limit, and none of the last operation's proxies.
    void renew();

  private:
    ServiceCall(std::unique_ptr<sdbus::IConnection> connection, std::string bus_name,
                std::string title);

    std::unique_ptr<sdbus::IConnection> connection_;
    std::chrono::steady_clock::time_point deadline_;
    std::string bus_name_;
    std::string title_;
    std::map<std::string, std::unique_ptr<sdbus::IProxy>> objects_;
};

// The sd-bus message beneath one of sdbus-c++, for what sdbus-c++ does not offer.
sd_bus_message* raw_message(sdbus::Message& message);

// Copies the complete value at `from`'s reading position to `to`, bounded at every depth: a text
// to `text_limit` code points (as bounded_text::shortened cuts it), a list to its first
// kListLimit items, the rest stepped over in place. Bytes are one value and copied whole. Throws
// the bus library's error for a value that does not read.
void copy_bounded(sdbus::Message& from, sdbus::Message& to, std::size_t text_limit);

// Whether the service (or the bus's policy) refused the caller rather than the request: a
// change that needs an administrator, say.
bool is_refusal(const sdbus::Error& error);

// Runs `fn(ServiceCall&) -> std::expected<T, Error>` against the service; an error the bus or
// the service answers, or an answer of the wrong type, becomes a failure naming the service.
template <class F>
auto with_service(std::string bus_name, std::string title, F&& fn)
    -> std::invoke_result_t<F, ServiceCall&> {
    auto call = ServiceCall::open(std::move(bus_name), std::move(title));
    if (!call) return std::unexpected(std::move(call.error()));
    try {
        return fn(*call);
    } catch (const sdbus::Error& error) {
        return std::unexpected(call->failure(error));
    }
}

// One service's connection kept across operations, for a reading a page repeats for as long as
// it is shown (signal strengths, every few seconds): one connection for all of them, where each
// operation opens its own. Operations take turns, from whichever thread runs them; one that
// failed lets the connection go, and the next opens a new one, checking the service is there.
class KeptConversation {
  public:
    KeptConversation(std::string bus_name, std::string title)
        : bus_name_(std::move(bus_name)), title_(std::move(title)) {}

    // As with_service, on the kept connection.
    template <class F>
    auto run(F&& fn) -> std::invoke_result_t<F, ServiceCall&> {
        std::lock_guard guard(lock_);
        if (call_) {
            call_->renew();
        } else {
            auto opened = ServiceCall::open(bus_name_, title_);
            if (!opened) return std::unexpected(std::move(opened.error()));
            call_.emplace(std::move(*opened));
        }
        try {
            return fn(*call_);
        } catch (const sdbus::Error& error) {
            auto failure = std::unexpected(call_->failure(error));
            call_.reset();
            return failure;
        }
    }

  private:
    std::mutex lock_;
    std::string bus_name_;
    std::string title_;
    std::optional<ServiceCall> call_;
};

// What the method answers, bounded as copy_bounded bounds it (texts to names' length unless
// `text_limit` says otherwise), read as a T: a service's 100,000 objects or 1 MiB names are never
// turned into values whole.
template <class T, std::size_t text_limit = bounded_text::kNameLimit, class... Args>
T bounded_answer(sdbus::IProxy& object, const std::string& interface, const std::string& method,
                 const Args&... args) {
    auto request = object.createMethodCall(interface, method);
    ((request << args), ...);
    auto reply = object.callMethod(request);
    // A message of the program's own holds the bounded copy.
    auto bounded = object.createMethodCall(interface, method);
    copy_bounded(reply, bounded, text_limit);
    bounded.seal();
    bounded.rewind(true);
    T value;
    bounded >> value;
    return value;
}

// The first kListLimit entries of a dictionary the method answers, read one by one: the rest of a
// huge answer is never turned into values.
template <class Key, class Value>
std::map<Key, Value> first_entries(sdbus::IProxy& object, const std::string& interface,
                                   const std::string& method) {
    auto request = object.createMethodCall(interface, method);
    auto reply = object.callMethod(request);
    const std::string entry =
        sdbus::signature_of<Key>::str() + sdbus::signature_of<Value>::str();
    std::map<Key, Value> entries;
    if (!reply.enterContainer("{" + entry + "}")) return entries;
    while (entries.size() < kListLimit && reply.enterDictEntry(entry)) {
        Key key;
        Value value;
        reply >> key >> value;
        entries.emplace(std::move(key), std::move(value));
        reply.exitDictEntry();
    }
    return entries;
}

// The first kListLimit items of a list the method answers, read one by one: the rest of a huge
// answer is never turned into values.
template <class T>
std::vector<T> first_list_items(sdbus::IProxy& object, const std::string& interface,
                                const std::string& method) {
    auto request = object.createMethodCall(interface, method);
    auto reply = object.callMethod(request);
    std::vector<T> items;
    if (!reply.enterContainer(sdbus::signature_of<T>::str())) return items;
    while (items.size() < kListLimit) {
        T item;
        if (!(reply >> item)) break;
        items.push_back(std::move(item));
    }
    return items;
}

// The first kListLimit items of a list, the rest dropped.
template <class T>
std::vector<T> first_items(std::vector<T> items) {
    if (items.size() > kListLimit) {
        items.resize(kListLimit);
        items.shrink_to_fit();
    }
    return items;
}

// Helpers for values read out of a property map; absent or mistyped members read as `fallback`.
template <class T>
T value_or(const Properties& properties, const std::string& name, T fallback) {
    const auto found = properties.find(name);
    if (found == properties.end() || !found->second.containsValueOfType<T>()) return fallback;
    return found->second.get<T>();
}

}  // namespace mirn::os_actions::system_bus
