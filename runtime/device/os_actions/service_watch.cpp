#include "os_actions/service_watch.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "log/log.hpp"
#include "os_actions/system_bus.hpp"

namespace mirn::os_actions {
namespace {

std::string signals_of(const std::string& bus_name) {
    return "type='signal',sender='" + bus_name + "'";
}

constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// The announcement a signal of `service` makes: what it names, and for PropertiesChanged which
// properties changed. A message that cannot be read still counts, naming what its header says.
ServiceSignal signal_of(const std::string& service, sdbus::Message& message) {
    ServiceSignal signal;
    signal.service = service;
    signal.path = message.getPath();
    signal.interface = message.getInterfaceName();
    signal.member = message.getMemberName();
    if (signal.interface != kProperties || signal.member != "PropertiesChanged") return signal;
    try {
        std::map<std::string, sdbus::Variant> changed;
        std::vector<std::string> invalidated;
        message >> signal.changed_interface >> changed >> invalidated;
        for (auto& [name, value] : changed) signal.properties.push_back(name);
        for (std::string& name : invalidated) signal.properties.push_back(std::move(name));
    } catch (const sdbus::Error&) {
        // Read as far as it went.
    }
    return signal;
}

std::string owner_changes_of(const std::string& bus_name) {
    return "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
           "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
           bus_name + "'";
}

}  // namespace

// What the watch and its thread share. The thread may outlive the watch: a bus that does not
// answer the match request holds it for up to the call limit, and the page closing must not
// wait for that. Once `stopped` is set the thread calls nobody and ends at its next chance.
struct ServiceWatch::Shared {
    std::mutex lock;
    Changed changed;
    sdbus::IConnection* connection = nullptr;
    bool stopped = false;
    bool listening = false;

    void announce(const ServiceSignal& signal) {
        std::lock_guard guard(lock);
        if (!stopped && changed) changed(signal);
    }
};

ServiceWatch::ServiceWatch(std::vector<std::string> bus_names, Changed changed)
    : shared_(std::make_shared<Shared>()) {
    shared_->changed = std::move(changed);
    std::thread([shared = shared_, names = std::move(bus_names)] {
        std::unique_ptr<sdbus::IConnection> connection;
        try {
            connection = sdbus::createSystemBusConnection();
            connection->setMethodCallTimeout(system_bus::kCallLimit);
            for (const std::string& name : names) {
                connection->addMatch(
                    signals_of(name),
                    [&shared = *shared, name](sdbus::Message& message) {
                        shared.announce(signal_of(name, message));
                    },
                    sdbus::floating_slot);
                connection->addMatch(
                    owner_changes_of(name),
                    [&shared = *shared, name](sdbus::Message&) {
                        ServiceSignal signal;
                        signal.service = name;
                        signal.owner_changed = true;
                        shared.announce(signal);
                    },
                    sdbus::floating_slot);
            }
        } catch (const sdbus::Error& error) {
            mirn::log::warn("service changes cannot be followed",
                            {{mirn::log::field::kOp, "service_watch"},
                             {mirn::log::field::kError, error.getMessage()}});
            return;
        }
        {
            std::lock_guard guard(shared->lock);
            if (shared->stopped) return;
            shared->connection = connection.get();
            shared->listening = true;
        }
        try {
            // Returns once the watch asks it to leave.
            connection->enterEventLoop();
        } catch (const sdbus::Error& error) {
            mirn::log::warn("service changes are no longer followed",
                            {{mirn::log::field::kOp, "service_watch"},
                             {mirn::log::field::kError, error.getMessage()}});
        }
        std::lock_guard guard(shared->lock);
        shared->connection = nullptr;
        shared->listening = false;
        // Not a pool job: it listens for as long as the page is open, which would hold a worker
        // for good. Detached, since a bus that does not answer the match request holds it for up
        // to the call limit and closing the page must not wait for that; it touches only
        // `Shared`, which it co-owns, and calls nobody once the watch has gone.
    }).detach();
}

ServiceWatch::~ServiceWatch() {
    std::lock_guard guard(shared_->lock);
    shared_->stopped = true;
    // What the callback holds (the page's wake handle) goes with the page.
    shared_->changed = nullptr;
    if (shared_->connection != nullptr) shared_->connection->leaveEventLoop();
}

bool ServiceWatch::listening() const {
    std::lock_guard guard(shared_->lock);
    return shared_->listening;
}

}  // namespace mirn::os_actions
