#pragma once

// Hears a system service announce that its state changed, so that a page showing it can read it
// again instead of showing the last reading until someone asks. Every signal the service sends
// is handed over with what it names (the object, the interface, the member, and for
// PropertiesChanged the properties that changed), and so is its bus name gaining or losing an
// owner (the service started or stopped): the caller judges which of them change what it shows.
// A service sends far more than changes of state (signal strengths, counters, and a mock's log
// of its own calls), so judging is not optional. The watch connects and listens on a thread of
// its own, with a connection of its own, so that neither connecting nor a flood of signals ever
// holds the caller. Without a system bus it hears nothing and says so once in the log.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirn::os_actions {

// One announcement of a followed service.
struct ServiceSignal {
    // The followed bus name the announcement came from.
    std::string service;
    // The service started or stopped; nothing else is set then.
    bool owner_changed = false;
    std::string path;
    std::string interface;
    std::string member;
    // For org.freedesktop.DBus.Properties.PropertiesChanged: the interface whose properties
    // changed and the names of those changed or invalidated.
    std::string changed_interface;
    std::vector<std::string> properties;
};

class ServiceWatch {
  public:
    // Called on the watch's thread, once per announcement; must not block.
    using Changed = std::function<void(const ServiceSignal&)>;

    // Starts listening for the services named by their bus names ("org.freedesktop.UPower").
    ServiceWatch(std::vector<std::string> bus_names, Changed changed);
    // Stops listening; `changed` is not called once this returns.
    ~ServiceWatch();
    ServiceWatch(const ServiceWatch&) = delete;
    ServiceWatch& operator=(const ServiceWatch&) = delete;

    // The listening thread has connected and asked the bus for the service's signals: an
    // announcement made from now on is heard. For tests that change a service right after.
    bool listening() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace mirn::os_actions
