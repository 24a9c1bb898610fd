// The Bluetooth pane's handling of the presses on its device blocks. Presses that an operation
// carries (pair, connect, disconnect, confirming a forget) act only while the gate is open; the
// others (details, trust, rename, cancelling a pairing, the first forget press, which only
// asks) act whenever they are pressed. What a press asks of the system runs on the pane's
// worker; its answer and the state read after it reach the pane at a later sync.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "panes/bluetooth/bluetooth_entries.hpp"
#include "panes/bluetooth/bluetooth_messages.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"
#include "panes/bluetooth/bluetooth_view.hpp"
#include "panes/bluetooth/device_keys.hpp"

namespace settings::panes::bluetooth {
namespace {

namespace op = actions::bluetooth;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Who takes the keyboard from "Confirm forget" once its device is forgotten: the device itself
// while the adapter still lists it (nearby), else the like control of the device now in its
// place, else of the one before it, else Find devices. Never the adapter's switch at the head of
// the card, where a second Return would turn Bluetooth off.
std::string keyboard_after_forget(const std::vector<BluetoothDevice>& devices,
                                  const std::string& path, std::size_t at) {
    const auto listed = std::ranges::find(devices, path, &BluetoothDevice::path);
    if (listed != devices.end()) return device_control_id(path, kDetailsEntry);
    if (at < devices.size()) return device_control_id(devices[at].path, kDetailsEntry);
    if (!devices.empty()) return device_control_id(devices.back().path, kDetailsEntry);
    return std::string(kScanButtonId);
}

}  // namespace

void BluetoothPane::device_actions(bool open) {
    mirn::collab::Document& doc = document();
    // The handlers below read the list again; walk the one the presses were made on.
    const std::vector<BluetoothDevice> devices = state_.devices;
    for (const BluetoothDevice& device : devices) {
        const std::string& path = device.path;
        // What a press comes to is said under the control pressed.
        const auto pressed = [&](std::string_view entry) {
            if (!take_press(doc, device_control_path(path, entry))) return false;
            state_.status_device = path;
            state_.status_entry = entry;
            return true;
        };
        if (pressed(kPairEntry) && open && !state_.pairing_device) {
            start_pairing(device);
        }
        if (pressed(kCancelEntry)) {
            later([path, name = device.name](BluetoothBackend& backend) -> Step {
                return [name, cancelled = backend.cancel_pairing(path)](BluetoothPane& pane) {
                    pane.state_.status = cancelled ? msg::pairing_cancelled(name)
                                                   : msg::cancel_failed(cancelled.error());
                };
            });
        }
        if (pressed(kConnectEntry) && open) {
            link(device, true);
        }
        if (pressed(kDisconnectEntry) && open) {
            link(device, false);
        }
        if (take_press(doc, device_control_path(path, kDetailsEntry))) {
            if (state_.expanded_device == path) {
                state_.expanded_device.reset();
            } else {
                // Its trust switch and name field, shown now, stand on its entries.
                if (!seeded_.contains(path)) seed_device(device);
                state_.expanded_device = path;
            }
        }
        const std::optional<bool> trusted =
            read_flag(doc, device_control_path(path, kTrustedEntry));
        if (trusted && *trusted != device.trusted && !trust_asked_.contains(path)) {
            state_.status_device = path;
            state_.status_entry = kTrustedEntry;
            change_trust(device, *trusted);
        }
        if (pressed(kRenameEntry)) rename(device);
        if (pressed(kForgetEntry)) forget(device, open);
        if (pressed(kKeepEntry)) keep(device);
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
    later([path = device.path, name = device.name, connect](BluetoothBackend& backend) -> Step {
        auto done = connect ? backend.connect(path) : backend.disconnect(path);
        return [path, name, connect, done = std::move(done),
                reading = read_everything(backend)](BluetoothPane& pane) mutable {
            DeviceLocalOutcome outcome =
                done ? DeviceLocalOutcome::success(connect ? msg::connected(name)
                                                           : msg::disconnected(name))
                     : DeviceLocalOutcome::failure(msg::link_failed(
                           connect ? "connect" : "disconnect", name, done.error()));
            pane.state_.status = outcome.message;
            if (connect) {
                pane.report(op::Connect{path}, std::move(outcome));
            } else {
                pane.report(op::Disconnect{path}, std::move(outcome));
            }
            pane.apply_reading(std::move(reading));
        };
    });
}

void BluetoothPane::change_trust(const BluetoothDevice& device, bool trusted) {
    trust_asked_.insert(device.path);
    // The switch shows as waiting until the device answers: its words come from the worker, a
    // while after the press, and until then the page must not look answered.
    mirn::actions::LaterAnswer answer =
        control_save_began({device_control_path(device.path, kTrustedEntry)});
    later([path = device.path, name = device.name, was = device.trusted, trusted,
           answer = std::move(answer)](BluetoothBackend& backend) -> Step {
        auto done = backend.set_trusted(path, trusted);
        return [path, name, was, trusted, done = std::move(done), answer = std::move(answer),
                reading = read_everything(backend)](BluetoothPane& pane) mutable {
            pane.trust_asked_.erase(path);
            if (done) {
                pane.state_.status = trusted ? msg::trusted(name) : msg::untrusted(name);
                answer.give({});
            } else {
                pane.state_.status = msg::trust_failed(done.error());
                write_flag(pane.document(), device_control_path(path, kTrustedEntry), was);
                answer.give(std::unexpected(mirn::actions::ActionError::rejected(done.error())));
            }
            pane.apply_reading(std::move(reading));
        };
    });
}

void BluetoothPane::rename(const BluetoothDevice& device) {
    // Sent as typed; the status shows it without the spaces around it.
    std::string alias = read_typed(document(), device_control_path(device.path, kAliasEntry));
    // An empty alias is no name: BlueZ would quietly put the device's own name back.
    if (trimmed(alias).empty()) {
        state_.status = msg::rename_needs_name(device.name);
        return;
    }
    later([path = device.path, name = device.name,
           alias = std::move(alias)](BluetoothBackend& backend) -> Step {
        auto done = backend.set_alias(path, alias);
        return [name, shown = trimmed(alias), done = std::move(done),
                reading = read_everything(backend)](BluetoothPane& pane) mutable {
            pane.state_.status =
                done ? msg::renamed(shown) : msg::rename_failed(name, done.error());
            pane.apply_reading(std::move(reading));
        };
    });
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
    later([path = device.path, name = device.name](BluetoothBackend& backend) -> Step {
        auto done = backend.forget(path);
        return [path, name, done = std::move(done),
                reading = read_everything(backend)](BluetoothPane& pane) mutable {
            const op::Forget operation{path};
            if (done) {
                pane.state_.status = msg::forgotten(name);
                if (pane.state_.forget_pending == path) pane.state_.forget_pending.reset();
                pane.report(operation,
                            DeviceLocalOutcome::success(msg::reported_forgotten(name)));
            } else {
                pane.state_.status = msg::forget_failed(name, done.error());
                pane.report(operation, DeviceLocalOutcome::failure(*pane.state_.status));
            }
            const auto& before = pane.state_.devices;
            const auto at = static_cast<std::size_t>(
                std::ranges::find(before, path, &BluetoothDevice::path) - before.begin());
            pane.apply_reading(std::move(reading));
            if (done) {
                pane.hand_keyboard_if_lost_to(keyboard_after_forget(pane.state_.devices, path, at));
            }
        };
    });
}

void BluetoothPane::keep(const BluetoothDevice& device) {
    if (state_.forget_pending != device.path) return;
    state_.forget_pending.reset();
    // The question is withdrawn with it.
    if (state_.status == msg::forget_asked(device.name)) state_.status.reset();
}

bool BluetoothPane::say_save_refusal_in_place(std::string_view, std::string_view) {
    return true;
}

}  // namespace settings::panes::bluetooth
