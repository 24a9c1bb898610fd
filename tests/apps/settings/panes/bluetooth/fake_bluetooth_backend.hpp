/*
 * Stands in for the Bluetooth backend in pane tests. Adapter state and the device list live in
 * public fields. Each override records its call and its calling thread under one mutex, then
 * either returns the failure text registered under its operation name or applies its change to the
 * devices whose path matches. `pair` and `set_trusted` can block on a shared condition variable
 * until the test clears their hold flag, so a test can inspect a pane while an operation is still
 * running.
 */
#pragma once

// A Bluetooth backend for pane tests: devices and adapter state held in memory, every call
// logged, any operation made to fail with a text, and pairing that can be held until the test
// lets it finish.

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "panes/bluetooth/bluetooth_backend.hpp"

namespace settings::testing {

using panes::bluetooth::Answer;
using panes::bluetooth::BluetoothDevice;

// Every fake device has the same address, so tests tell devices apart by path: key "a" gives
// "/org/bluez/hci0/a".
inline BluetoothDevice fake_device(std::string key, std::string name, bool paired,
                                   bool connected) {
    BluetoothDevice device;
    device.path = "/org/bluez/hci0/" + key;
    device.address = "00:11:22:33:44:55";
    device.name = std::move(name);
    device.icon = "audio-headphones";
    device.rssi = -50;
    device.paired = paired;
    device.connected = connected;
    return device;
}

class FakeBluetoothBackend final : public panes::bluetooth::BluetoothBackend {
  public:
    std::vector<BluetoothDevice> listed;
    bool powered = true;
    bool scanning = false;
    // Operation name -> the failure it answers.
    std::map<std::string, std::string> failures;
    // What `pair` answers once it may finish: none = paired and connected.
    Answer<std::optional<std::string>> pair_answer = std::optional<std::string>();

    std::vector<std::string> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }
    // Whether any call ran on the thread `id`.
    bool called_on(std::thread::id id) const {
        std::lock_guard guard(lock_);
        return std::ranges::find(threads_, id) != threads_.end();
    }
    // Holds every later `pair` until `release_pairing`.
    void hold_pairing() { set_held(held_, true); }
    void release_pairing() { set_held(held_, false); }

    Answer<std::vector<BluetoothDevice>> devices() override {
        // `fail` logs only the bare operation name, such as "devices", while `change` also logs
        // the path, such as "connect /org/bluez/hci0/a".
        if (auto failed = fail("devices")) return std::unexpected(*failed);
        return listed;
    }
    Answer<bool> is_powered() override {
        if (auto failed = fail("is_powered")) return std::unexpected(*failed);
        return powered;
    }
    Answer<bool> is_scanning() override {
        if (auto failed = fail("is_scanning")) return std::unexpected(*failed);
        return scanning;
    }
    Answer<void> set_powered(bool enabled) override {
        if (auto failed = fail("set_powered")) return std::unexpected(*failed);
        powered = enabled;
        return {};
    }
    Answer<void> start_scan() override {
        if (auto failed = fail("start_scan")) return std::unexpected(*failed);
        scanning = true;
        return {};
    }
    Answer<void> stop_scan() override {
        if (auto failed = fail("stop_scan")) return std::unexpected(*failed);
        scanning = false;
        return {};
    }
    // `pair` never consults `failures`, so its outcome comes only from `pair_answer`.
    Answer<std::optional<std::string>> pair(const std::string& path) override {
        std::unique_lock guard(lock_);
        calls_.push_back("pair " + path);
        threads_.push_back(std::this_thread::get_id());
        // The call is logged before the wait, so `calls()` shows "pair <path>" while pairing is
        // held. The wait releases the mutex, which lets another thread call `release_pairing`.
        released_.wait(guard, [this] { return !held_; });
        return pair_answer;
    }
    Answer<void> cancel_pairing(const std::string& path) override {
        return change("cancel_pairing", path, [](BluetoothDevice&) {});
    }
    Answer<void> connect(const std::string& path) override {
        return change("connect", path, [](BluetoothDevice& d) { d.connected = true; });
    }
    Answer<void> disconnect(const std::string& path) override {
        return change("disconnect", path, [](BluetoothDevice& d) { d.connected = false; });
    }
    // Holds every later `set_trusted` until `release_trust`.
    void hold_trust() { set_held(trust_held_, true); }
    void release_trust() { set_held(trust_held_, false); }
    Answer<void> set_trusted(const std::string& path, bool trusted) override {
        {
            // Unlike `pair`, this waits before anything is logged, so a held `set_trusted` stays
            // out of `calls()` until it is released. The block drops the mutex before `change`
            // takes it again, because a second lock of the same non-recursive mutex would
            // deadlock.
            std::unique_lock guard(lock_);
            released_.wait(guard, [this] { return !trust_held_; });
        }
        return change("set_trusted", path, [&](BluetoothDevice& d) { d.trusted = trusted; });
    }
    Answer<void> set_alias(const std::string& path, const std::string& alias) override {
        {
            std::lock_guard guard(lock_);
            // Every alias is recorded here, including an empty one, which leaves the device name
            // unchanged.
            aliases_sent.push_back(alias);
        }
        return change("set_alias", path, [&](BluetoothDevice& d) {
            if (!alias.empty()) d.name = alias;
        });
    }
    Answer<void> forget(const std::string& path) override {
        return change("forget", path, [](BluetoothDevice& d) {
            d.paired = false;
            d.trusted = false;
            d.connected = false;
        });
    }

    std::vector<std::string> aliases_sent;

  private:
    // The flag is set under the mutex and notified after unlocking. `notify_all` wakes both
    // pairing and trust waiters, and each one rechecks only its own flag.
    void set_held(bool& held, bool on) {
        {
            std::lock_guard guard(lock_);
            held = on;
        }
        released_.notify_all();
    }
    std::optional<std::string> fail(const std::string& name) {
        std::lock_guard guard(lock_);
        calls_.push_back(name);
        threads_.push_back(std::this_thread::get_id());
        auto found = failures.find(name);
        if (found == failures.end()) return std::nullopt;
        return found->second;
    }

    template <class F>
    Answer<void> change(const std::string& name, const std::string& path, F&& apply) {
        {
            std::lock_guard guard(lock_);
            calls_.push_back(name + " " + path);
            threads_.push_back(std::this_thread::get_id());
            // A failing operation is already logged when it returns, and it leaves the devices
            // untouched.
            if (auto found = failures.find(name); found != failures.end()) {
                return std::unexpected(found->second);
            }
        }
        // The device list is changed outside the mutex. A path that matches no device still
        // succeeds.
        for (BluetoothDevice& device : listed) {
            if (device.path == path) apply(device);
        }
        return {};
    }

    mutable std::mutex lock_;
    std::condition_variable released_;
    std::vector<std::string> calls_;
    std::vector<std::thread::id> threads_;
    bool held_ = false;
    bool trust_held_ = false;
};

}  // namespace settings::testing
