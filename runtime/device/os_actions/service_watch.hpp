#pragma once

// Hears a system service announce that its state changed, so that a page showing it can read it
// again instead of showing the last reading until someone asks. What counts as an announcement:
// any signal the service sends (PropertiesChanged, InterfacesAdded and InterfacesRemoved are what
// NetworkManager, BlueZ, UPower and the power-profiles service send) and its bus name gaining or
// losing an owner (the service started or stopped). The watch connects and listens on a thread
// of its own, with a connection of its own, so that neither connecting nor a flood of signals ever
// holds the caller. Without a system bus it hears nothing and says so once in the log.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirn::os_actions {

class ServiceWatch {
  public:
    // Called on the watch's thread, once per announcement; must not block.
    using Changed = std::function<void()>;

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
