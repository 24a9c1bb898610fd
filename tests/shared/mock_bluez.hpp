#pragma once

// BlueZ as python3-dbusmock's "bluez5" template mocks it on a MockSystemBus, with the steps a
// test takes to give it adapters and devices and to read what was asked of it.
//
//   MockBluez bluez(bus);
//   ASSERT_TRUE(bluez.start()) << bus.error();
//   bluez.add_adapter("hci0", "Laptop");
//   const std::string buds = bluez.add_device("hci0", "10:20:30:40:50:01", "Buds");

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/mock_system_bus.hpp"

namespace mirn::testing {

class MockBluez {
  public:
    static constexpr const char* kService = "org.bluez";
    static constexpr const char* kAdapter = "org.bluez.Adapter1";
    static constexpr const char* kDevice = "org.bluez.Device1";

    explicit MockBluez(MockSystemBus& bus) : bus_(bus) {}

    bool start() { return bus_.start_mock("bluez5", kService); }

    // The adapter /org/bluez/`name`, powered.
    std::string add_adapter(const std::string& name, const std::string& alias) {
        mock("AddAdapter", name, alias);
        const std::string path = "/org/bluez/" + name;
        // The mock starts a discovery only once a filter was set.
        bus_.proxy(kService, path)
            ->callMethod("SetDiscoveryFilter")
            .onInterface(kAdapter)
            .withArguments(std::map<std::string, sdbus::Variant>{});
        return path;
    }
    // A device nearby, neither paired nor connected; answers its object path.
    std::string add_device(const std::string& adapter, const std::string& address,
                           const std::string& name) {
        mock("AddDevice", adapter, address, name);
        std::string key = address;
        for (char& c : key) c = c == ':' ? '_' : c;
        return "/org/bluez/" + adapter + "/dev_" + key;
    }
    void pair(const std::string& adapter, const std::string& address, std::int32_t device_class) {
        mock("PairDevice", adapter, address, device_class);
    }
    // Connected, both as the property says and as the mock's own Disconnect checks.
    void connect(const std::string& adapter, const std::string& address,
                 const std::string& device_path) {
        mock("ConnectDevice", adapter, address);
        bus_.proxy(kService, device_path)->callMethod("Connect").onInterface(kDevice);
    }
    void set_battery(const std::string& device_path, std::uint8_t percent) {
        bus_.proxy(kService, device_path)
            ->callMethod("AddProperties")
            .onInterface(MockSystemBus::kMock)
            .withArguments(std::string("org.bluez.Battery1"),
                           std::map<std::string, sdbus::Variant>{
                               {"Percentage", sdbus::Variant(percent)}});
    }
    template <class T>
    void set(const std::string& path, const std::string& interface, const std::string& name,
             const T& value) {
        bus_.proxy(kService, path)->setProperty(name).onInterface(interface).toValue(value);
    }
    template <class T>
    T property(const std::string& path, const std::string& interface, const std::string& name) {
        const sdbus::Variant value =
            bus_.proxy(kService, path)->getProperty(name).onInterface(interface);
        return value.get<T>();
    }

    // Replaces the device's `method` with Python code run in the mock.
    void answer(const std::string& device_path, const std::string& method,
                const std::string& code) {
        bus_.proxy(kService, device_path)
            ->callMethod("AddMethod")
            .onInterface(MockSystemBus::kMock)
            .withArguments(std::string(kDevice), method, std::string(), std::string(), code);
    }
    // Makes the device's `method` answer BlueZ's error `name` with `message`.
    void refuse(const std::string& device_path, const std::string& method,
                const std::string& message, const std::string& name) {
        answer(device_path, method,
               "raise dbus.exceptions.DBusException('" + message + "', name='org.bluez.Error." +
                   name + "')");
    }
    // Makes the device's Connect set the property, as BlueZ does (the mock's own does not).
    void connect_for_real(const std::string& device_path) {
        answer(device_path, "Connect",
               "self.props['org.bluez.Device1']['Connected'] = dbus.Boolean(True, "
               "variant_level=1)");
    }

    // Makes BlueZ stop answering for `seconds`: the mock's one loop sleeps in a call nobody
    // waits for, so every later call waits until then, or until its caller gives up.
    void fall_silent(int seconds) {
        auto root = bus_.proxy(kService, "/");
        root->callMethod("AddMethod")
            .onInterface(MockSystemBus::kMock)
            .withArguments(std::string("org.bluez.Mock"), std::string("Sleep"), std::string(),
                           std::string(), "time.sleep(" + std::to_string(seconds) + ")");
        auto sleep = root->createMethodCall("org.bluez.Mock", "Sleep");
        sleep.dontExpectReply();
        root->callMethod(sleep);
    }

    std::vector<std::vector<sdbus::Variant>> calls(const std::string& path,
                                                   const std::string& method) const {
        return bus_.calls(kService, path, method);
    }
    std::size_t count(const std::string& path, const std::string& method) const {
        return calls(path, method).size();
    }

  private:
    template <class... Args>
    void mock(const std::string& method, const Args&... args) {
        auto root = bus_.proxy(kService, "/");
        auto call = root->createMethodCall("org.bluez.Mock", method);
        (call << ... << args);
        root->callMethod(call);
    }

    MockSystemBus& bus_;
};

}  // namespace mirn::testing
