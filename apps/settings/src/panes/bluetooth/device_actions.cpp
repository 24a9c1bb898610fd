// The Bluetooth pane's handling of the presses on its device blocks. Presses that an operation
// carries (pair, connect, disconnect, confirming a forget) act only while the gate is open; the
// others (details, trust, rename, cancelling a pairing, the first forget press, which only
// asks) act whenever they are pressed.

#include <utility>

#include "panes/bluetooth/bluetooth_entries.hpp"
#include "panes/bluetooth/bluetooth_messages.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"
#include "panes/bluetooth/device_keys.hpp"

namespace settings::panes::bluetooth {
namespace {

namespace op = actions::bluetooth;

}  // namespace

void BluetoothPane::device_actions(bool open) {
    mirn::collab::Document& doc = document();
    // The handlers below read the list again; walk the one the presses were made on.
    const std::vector<BluetoothDevice> devices = state_.devices;
    for (const BluetoothDevice& device : devices) {
        const std::string& path = device.path;
        if (take_press(doc, device_control_path(path, pair_entry)) && open &&
            !state_.pairing_device) {
            start_pairing(device);
        }
        if (take_press(doc, device_control_path(path, cancel_entry))) {
            auto cancelled = backend_->cancel_pairing(path);
            state_.status = cancelled ? msg::pairing_cancelled(device.name)
                                      : msg::cancel_failed(cancelled.error());
        }
        if (take_press(doc, device_control_path(path, connect_entry)) && open) {
            link(device, true);
        }
        if (take_press(doc, device_control_path(path, disconnect_entry)) && open) {
            link(device, false);
        }
        if (take_press(doc, device_control_path(path, details_entry))) {
            if (state_.expanded_device == path) {
                state_.expanded_device.reset();
            } else {
                state_.expanded_device = path;
            }
        }
        const std::optional<bool> trusted =
            read_flag(doc, device_control_path(path, trusted_entry));
        if (trusted && *trusted != device.trusted) change_trust(device, *trusted);
        if (take_press(doc, device_control_path(path, rename_entry))) rename(device);
        if (take_press(doc, device_control_path(path, forget_entry))) forget(device, open);
    }
}

void BluetoothPane::start_pairing(const BluetoothDevice& device) {
    auto started = start_pairing_(pairing_, [backend = backend_, path = device.path]() mutable {
        return run_pairing(backend, std::move(path));
    });
    if (!started) {
        const std::string message = msg::pair_failed(device.name, started.error());
        state_.status = message;
        report(op::Pair{device.path}, DeviceLocalOutcome::failure(message));
        return;
    }
    state_.pairing_device = device.path;
    state_.status = msg::pairing(device.name);
}

void BluetoothPane::link(const BluetoothDevice& device, bool connect) {
    auto done = connect ? backend_->connect(device.path) : backend_->disconnect(device.path);
    DeviceLocalOutcome outcome =
        done ? DeviceLocalOutcome::success(connect ? msg::connected(device.name)
                                                   : msg::disconnected(device.name))
             : DeviceLocalOutcome::failure(msg::link_failed(connect ? "connect" : "disconnect",
                                                            device.name, done.error()));
    state_.status = outcome.message;
    if (connect) {
        report(op::Connect{device.path}, std::move(outcome));
    } else {
        report(op::Disconnect{device.path}, std::move(outcome));
    }
    refresh_state();
}

void BluetoothPane::change_trust(const BluetoothDevice& device, bool trusted) {
    if (auto done = backend_->set_trusted(device.path, trusted); done) {
        state_.status = trusted ? msg::trusted(device.name) : msg::untrusted(device.name);
    } else {
        state_.status = msg::trust_failed(done.error());
        write_flag(document(), device_control_path(device.path, trusted_entry), device.trusted);
    }
    refresh_state();
}

void BluetoothPane::rename(const BluetoothDevice& device) {
    // Sent as typed; the status shows it without the spaces around it.
    const std::string alias =
        read_typed(document(), device_control_path(device.path, alias_entry));
    if (auto done = backend_->set_alias(device.path, alias); done) {
        const auto first = alias.find_first_not_of(" \t\r\n\f\v");
        const auto last = alias.find_last_not_of(" \t\r\n\f\v");
        state_.status = msg::renamed(first == std::string::npos
                                         ? std::string()
                                         : alias.substr(first, last - first + 1));
    } else {
        state_.status = msg::rename_failed(device.name, done.error());
    }
    refresh_state();
}

void BluetoothPane::forget(const BluetoothDevice& device, bool open) {
    const op::Forget operation{device.path};
    const bool confirmed = state_.forget_pending == device.path || running(operation);
    if (!confirmed) {
        state_.forget_pending = device.path;
        state_.status = msg::forget_asked(device.name);
        return;
    }
    // The confirming press carries the item's "forget" operation; alone it does nothing.
    if (!open) return;
    if (auto done = backend_->forget(device.path); done) {
        state_.status = msg::forgotten(device.name);
        state_.forget_pending.reset();
        report(operation, DeviceLocalOutcome::success(msg::reported_forgotten(device.name)));
    } else {
        state_.status = msg::forget_failed(device.name, done.error());
        report(operation, DeviceLocalOutcome::failure(*state_.status));
    }
    refresh_state();
}

}  // namespace settings::panes::bluetooth
