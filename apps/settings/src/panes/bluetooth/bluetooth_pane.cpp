#include "panes/bluetooth/bluetooth_pane.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "log/log.hpp"
#include "panes/bluetooth/bluetooth_announcements.hpp"
#include "panes/bluetooth/bluetooth_catalogue.hpp"
#include "panes/bluetooth/bluetooth_entries.hpp"
#include "panes/bluetooth/bluetooth_messages.hpp"
#include "panes/bluetooth/bluetooth_view.hpp"
#include "panes/bluetooth/device_keys.hpp"
#include "panes/kit/service_refusal.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"

namespace settings::panes::bluetooth {
namespace {

namespace op = actions::bluetooth;
using actions::BluetoothOperation;

constexpr std::string_view kBluetoothCommand = actions::command::kBluetoothOperation;
constexpr std::size_t kSeedBatch = 512;
// Devices given their entries in one turn: some milliseconds of the window's thread. Seeding all
// of 10,000 at once held the window a quarter of a second as the page opened.
constexpr std::size_t kSeedsPerTurn = 256;

// The path a device operation names; none for the adapter's operations.
const std::string* device_path(const BluetoothOperation& operation) {
    return std::visit(
        [](const auto& o) -> const std::string* {
            if constexpr (requires { o.path; }) {
                return &o.path;
            } else {
                return nullptr;
            }
        },
        operation);
}

std::string_view entry_of(const BluetoothOperation& operation) {
    if (std::holds_alternative<op::Pair>(operation)) return kPairEntry;
    if (std::holds_alternative<op::Connect>(operation)) return kConnectEntry;
    if (std::holds_alternative<op::Disconnect>(operation)) return kDisconnectEntry;
    return kForgetEntry;
}

}  // namespace

BluetoothReading read_everything(BluetoothBackend& backend) {
    BluetoothReading reading{backend.devices(), {}, {}};
    reading.scanning = backend.is_scanning();
    reading.powered = backend.is_powered();
    return reading;
}

BluetoothPane::BluetoothPane(std::shared_ptr<BluetoothBackend> backend, PairingStarter start_pairing)
    : backend_(std::move(backend)),
      start_pairing_(std::move(start_pairing)),
      schedule_(backend_->followed_services(), std::nullopt, bluetooth_announcement) {
    // A pairing whose job ended without a word failed rather than runs on for ever.
    pairing_.on_failure([this](const JobFailure& failure) {
        const std::string why =
            failure.text == kJobUnanswered ? std::string(msg::kPairingNoAnswer) : failure.text;
        return PairResult{state_.pairing_device.value_or(std::string()), std::unexpected(why)};
    });
    later([](BluetoothBackend& backend) -> Step {
        return [reading = read_everything(backend)](BluetoothPane& pane) mutable {
            pane.loaded_ = true;
            // A list that cannot be read is said so at once, rather than shown as no devices.
            if (reading.devices) {
                pane.state_.devices = std::move(*reading.devices);
                pane.devices_changed_ = true;
                pane.state_.listing = ListReading::read;
            } else {
                pane.state_.listing_failure = reading.devices.error();
                pane.state_.listing = ListReading::failed;
            }
            pane.state_.powered = reading.powered.value_or(false);
            pane.state_.power_known = reading.powered.has_value();
            pane.state_.scanning = reading.scanning.value_or(false);
        };
    });
    schedule_.started();
}

std::vector<mirn::actions::Resource> BluetoothPane::resources() const {
    return {bluetooth_resource(state_.devices)};
}

void BluetoothPane::sync_state(mirn::toolkit::SyncContext& context) {
    // The state as the turn found it, all but the devices: a turn copies no list of thousands,
    // and a reading that changes the list says so.
    std::vector<BluetoothDevice> devices = std::move(state_.devices);
    const BluetoothState before = state_;
    state_.devices = std::move(devices);
    devices_changed_ = false;
    bool stepped = false;
    while (auto step = worker_.poll()) {
        (*step)(*this);
        stepped = true;
    }
    // Read again behind the work queued, once BlueZ said something changed.
    if (schedule_.due(context.now(), worker_.busy()) && loaded_) {
        refresh_state();
        schedule_.started();
    }
    wake_at(schedule_.wake_at());
    // A request is taken at once, as the executor expects, and kept until the first read is in.
    inbox_.collect();
    if (loaded_) {
        receive_pairing_result();
        if (needs_seed_) {
            needs_seed_ = false;
            write_flag(document(), kEnabledKey, state_.powered);
            write_flag(document(), kScanKey, false);
            write_flag(document(), kRefreshKey, false);
            seed_at_ = 0;
        }
        seed_some();
        if (auto request = inbox_.next()) {
            take_request(*request);
            handed_ = std::move(request);
        }
        run_handlers(gate_open(), stepped);
        end_unanswered_request();
    }
    // Devices still without their entries get theirs at the next turn, at once.
    if (seed_at_ < state_.devices.size()) wake_at(context.now());
    set_waiting(!loaded_ || pairing_.is_active() || worker_.busy());
    if (devices_changed_ || !state_.same_apart_from_devices(before)) state_changed();
    std::optional<StandingAnswer> answer;
    if (state_.status) answer = StandingAnswer{status_control(state_), *state_.status};
    keep_answer(std::move(answer));
}

void BluetoothPane::answers_adapter(std::string_view entry) {
    state_.status_device.reset();
    state_.status_entry = entry;
}

void BluetoothPane::end_unanswered_request() {
    // Work still to come may answer it yet.
    if (!handed_ || worker_.busy()) return;
    const std::optional<TakenOperation<BluetoothOperation>> request = std::exchange(handed_, {});
    if (!inbox_.running(request->key)) return;
    // Whatever path the handlers took, the operation ends; only a pairing answers later.
    const std::string* path = device_path(request->operation);
    const bool pairing = std::holds_alternative<op::Pair>(request->operation) &&
                         path != nullptr && state_.pairing_device == *path;
    if (!pairing) inbox_.answer(request->key, DeviceLocalOutcome::failure(msg::kDeviceGone));
}

void BluetoothPane::seed_some() {
    mirn::collab::Document& doc = document();
    // What seeding writes holds no press and a trust as the device has it: when the walk over
    // the devices' entries saw everything before, it finds nothing new after.
    const bool walked = doc.heads_as_committed() == walked_heads_;
    std::size_t seeded = 0;
    while (seed_at_ < state_.devices.size() && seeded < kSeedsPerTurn) {
        const BluetoothDevice& device = state_.devices[seed_at_++];
        if (seeded_.contains(device.path)) continue;
        seed_device(device);
        ++seeded;
    }
    if (seeded == 0) return;
    doc.commit();
    if (walked) walked_heads_ = doc.heads_as_committed();
}

void BluetoothPane::seed_device(const BluetoothDevice& device) {
    // Entries are committed some hundreds at a time: a change for each entry of 10,000 devices
    // held the window for half a second, and one change for all of them for as long, gathering
    // and hashing 90,000 operations at once.
    mirn::collab::Document& doc = document();
    // A device far down a long list may be pressed (by its control's id) before its turn to be
    // seeded comes: the press it holds is kept for the walk to take.
    for (std::string_view entry : {kPairEntry, kConnectEntry, kCancelEntry, kDisconnectEntry,
                                   kDetailsEntry, kRenameEntry, kForgetEntry}) {
        const std::string key = device_control_path(device.path, entry);
        if (!read_flag(doc, key)) put_flag(doc, key, false);
    }
    put_flag(doc, device_control_path(device.path, kTrustedEntry), device.trusted);
    if (doc.pending_ops() >= kSeedBatch) doc.commit();
    clear_text(doc, device_control_path(device.path, kAliasEntry));
    seeded_.insert(device.path);
}

void BluetoothPane::receive_pairing_result() {
    if (auto result = pairing_.poll()) finish_pairing(result->path, result->result);
}

void BluetoothPane::finish_pairing(const std::string& path,
                                   const Answer<std::optional<std::string>>& result) {
    const std::string name = state_.name_of(path);
    DeviceLocalOutcome outcome;
    if (!result) {
        outcome = DeviceLocalOutcome::failure(msg::pair_failed(name, result.error()));
    } else if (*result) {
        outcome = DeviceLocalOutcome::success(msg::paired_not_connected(name, **result));
    } else {
        outcome = DeviceLocalOutcome::success(msg::paired_and_connected(name));
    }
    state_.status = outcome.message;
    report(op::Pair{path}, std::move(outcome));
    state_.pairing_device.reset();
    refresh_state();
}

void BluetoothPane::take_request(const TakenOperation<BluetoothOperation>& request) {
    mirn::collab::Document& doc = document();
    if (const auto* power = std::get_if<op::SetPowered>(&request.operation)) {
        write_flag(doc, kEnabledKey, power->enabled);
        // Asking for the state the adapter is in changes nothing, and succeeds.
        if (power->enabled == state_.powered) {
            inbox_.answer(request.key, DeviceLocalOutcome::success(power->enabled ? msg::kEnabled
                                                                                  : msg::kDisabled));
        }
        return;
    }
    if (std::holds_alternative<op::StartScan>(request.operation)) {
        write_flag(doc, kScanKey, true);
        return;
    }
    if (std::holds_alternative<op::Refresh>(request.operation)) {
        write_flag(doc, kRefreshKey, true);
        return;
    }
    const std::string& path = *device_path(request.operation);
    if (state_.find(path) == nullptr) {
        inbox_.answer(request.key, DeviceLocalOutcome::failure(msg::kDeviceGone));
        return;
    }
    if (std::holds_alternative<op::Pair>(request.operation) && state_.pairing_device) {
        inbox_.answer(request.key, DeviceLocalOutcome::failure(msg::kPairingBusy));
        return;
    }
    write_flag(doc, device_control_path(path, entry_of(request.operation)), true);
}

bool BluetoothPane::gate_open() const {
    if (!inbox_.status_attached()) return true;
    const OperationStatus status = inbox_.status().get();
    const auto* running = std::get_if<operation_status::Running>(&status);
    return running != nullptr && running->key.starts_with(kBluetoothCommand);
}

void BluetoothPane::run_handlers(bool open, bool stepped) {
    power();
    discovery(open);
    refresh(open);
    // The devices' entries change only by a press, an operation or a reading (which writes what
    // the system changed), and what they ask turns on the list, which changes only by a step:
    // with neither, the walk over every device would find nothing.
    const std::vector<mirn::collab::ChangeHash> heads = document().heads_as_committed();
    if (stepped || heads != walked_heads_) device_actions(open);
    walked_heads_ = document().heads_as_committed();
}

bool BluetoothPane::running(const BluetoothOperation& operation) const {
    auto key = actions::operation_key(kBluetoothCommand, operation);
    return key && inbox_.running(*key);
}

void BluetoothPane::report(const BluetoothOperation& operation, DeviceLocalOutcome outcome) {
    // The automation's words for a failure ("Could not change Bluetooth discovery: …") differ
    // from the status line's ("Could not change discovery: …"); the page says it once.
    failure_in_status_.reset();
    if (!outcome.succeeded && state_.status) failure_in_status_ = outcome.message;
    auto key = actions::operation_key(kBluetoothCommand, operation);
    if (key) inbox_.answer(*key, std::move(outcome));
}

bool BluetoothPane::say_refusal_in_place(std::string_view, std::string_view,
                                         const std::string& refusal) {
    return state_.status && failure_in_status_ == refusal;
}

void BluetoothPane::later(std::move_only_function<Step(BluetoothBackend&)> work) {
    // The work gets the backend and what it was given, never the pane: the pane may be gone
    // when it ends, and then its step is dropped.
    const bool posted = worker_.post(
        [backend = backend_, work = std::move(work)](std::stop_token) mutable -> Step {
            return work(*backend);
        },
        [](const JobFailure& failure) -> Step {
            return [text = failure.text](BluetoothPane& pane) {
                pane.loaded_ = true;
                pane.state_.status = text;
                // Work that stopped read nothing; a list already read stays as it was.
                if (pane.state_.listing == ListReading::pending) {
                    pane.state_.listing = ListReading::failed;
                }
            };
        });
    if (!posted) {
        loaded_ = true;
        state_.status = std::string(msg::kWindowClosing);
        if (state_.listing == ListReading::pending) state_.listing = ListReading::failed;
    }
}

void BluetoothPane::power() {
    const std::optional<bool> wanted = read_flag(document(), kEnabledKey);
    if (!wanted || *wanted == state_.powered || power_asked_ == *wanted) return;
    const BluetoothOperation operation = op::SetPowered{*wanted};
    // The switch acts through its operation; a flip that none carries is put back.
    if (inbox_.status_attached() && !running(operation)) {
        write_flag(document(), kEnabledKey, state_.powered);
        return;
    }
    power_asked_ = *wanted;
    answers_adapter(kEnabledKey);
    later([on = *wanted](BluetoothBackend& backend) -> Step {
        return [on, done = backend.set_powered(on)](BluetoothPane& pane) {
            pane.power_asked_.reset();
            const BluetoothOperation operation = op::SetPowered{on};
            if (done) {
                pane.state_.powered = on;
                pane.state_.power_known = true;
                pane.state_.status = std::string(on ? msg::kPoweredOn : msg::kPoweredOff);
                pane.report(operation,
                            DeviceLocalOutcome::success(on ? msg::kEnabled : msg::kDisabled));
            } else {
                pane.state_.status = msg::power_failed(done.error());
                write_flag(pane.document(), kEnabledKey, pane.state_.powered);
                pane.report(operation, DeviceLocalOutcome::failure(*pane.state_.status));
            }
        };
    });
}

void BluetoothPane::discovery(bool open) {
    if (!take_press(document(), kScanKey) || !open) return;
    answers_adapter(kScanKey);
    later([stopping = state_.scanning](BluetoothBackend& backend) -> Step {
        auto done = stopping ? backend.stop_scan() : backend.start_scan();
        return [stopping, done = std::move(done),
                reading = read_everything(backend)](BluetoothPane& pane) mutable {
            if (done) {
                pane.state_.scanning = !stopping;
                pane.state_.status =
                    std::string(stopping ? msg::kDiscoveryStopped : msg::kDiscoveryStarted);
                pane.report(op::StartScan{},
                            DeviceLocalOutcome::success(stopping ? msg::kReportedDiscoveryStopped
                                                                 : msg::kReportedDiscoveryStarted));
            } else {
                pane.state_.status = msg::discovery_failed(done.error());
                pane.report(op::StartScan{}, DeviceLocalOutcome::failure(
                                                 msg::reported_discovery_failed(done.error())));
            }
            pane.apply_reading(std::move(reading));
        };
    });
}

void BluetoothPane::refresh(bool open) {
    if (!take_press(document(), kRefreshKey) || !open) return;
    answers_adapter(kRefreshKey);
    later([](BluetoothBackend& backend) -> Step {
        BluetoothReading reading{backend.devices(), {}, {}};
        // A list that failed is the answer; the adapter is not asked then.
        if (reading.devices) {
            reading.scanning = backend.is_scanning();
            reading.powered = backend.is_powered();
        }
        return [reading = std::move(reading)](BluetoothPane& pane) mutable {
            if (!reading.devices) {
                // The press's answer says why; the list says only that it was not read.
                pane.state_.status = msg::refresh_failed(reading.devices.error());
                pane.state_.listing_failure.reset();
                pane.state_.listing = ListReading::failed;
                pane.report(op::Refresh{}, DeviceLocalOutcome::failure(
                                               msg::reported_refresh_failed(reading.devices.error())));
                return;
            }
            pane.adopt(std::move(*reading.devices));
            pane.read_adapter(reading.scanning, reading.powered);
            // Said under Refresh as well: a list read again that shows what it showed would
            // otherwise leave the press answered by nothing, or by an earlier press's words.
            pane.state_.status = std::string(msg::kRefreshed);
            pane.report(op::Refresh{}, DeviceLocalOutcome::success(msg::kRefreshed));
        };
    });
}

void BluetoothPane::refresh_state() {
    later([](BluetoothBackend& backend) -> Step {
        return [reading = read_everything(backend)](BluetoothPane& pane) mutable {
            pane.apply_reading(std::move(reading));
        };
    });
}

void BluetoothPane::apply_reading(BluetoothReading reading) {
    if (reading.devices) {
        adopt(std::move(*reading.devices));
    } else {
        // Nobody pressed for this reading: its failure is the list's, not a refused press. A
        // press's answer that already says why stands above the list, which does not repeat it.
        const std::string& why = reading.devices.error();
        const bool said = state_.status && state_.status->find(why) != std::string::npos;
        state_.listing_failure = said ? std::nullopt : std::optional(why);
        state_.listing = ListReading::failed;
    }
    read_adapter(reading.scanning, reading.powered);
}

void BluetoothPane::adopt(std::vector<BluetoothDevice> devices) {
    const std::vector<BluetoothDevice> old = std::exchange(state_.devices, std::move(devices));
    if (!std::ranges::equal(old, state_.devices, same_device)) devices_changed_ = true;
    // Each device is found in the list before by its path at once: a search of the whole list
    // for each grew with the square of its length.
    std::unordered_map<std::string_view, const BluetoothDevice*> was_listed;
    was_listed.reserve(old.size());
    for (const BluetoothDevice& device : old) was_listed.emplace(device.path, &device);
    state_.listing = ListReading::read;
    state_.listing_failure.reset();
    // BlueZ answered: a refusal that only said it was away is no longer true.
    drop_when_service_answers(state_.status);
    service_answered();
    // A device's entries follow the device: a new one gets its entries (at the turns to come,
    // some hundreds a turn), and one that comes back after it left the list (forgotten, then
    // found again) at once, as its old entries no longer hold; a trust the system changed is
    // mirrored, so that the switch never asks to undo it.
    seed_at_ = 0;
    for (const BluetoothDevice& device : state_.devices) {
        const auto listed = was_listed.find(device.path);
        const BluetoothDevice* was = listed == was_listed.end() ? nullptr : listed->second;
        if (!seeded_.contains(device.path)) continue;
        if (was == nullptr) {
            seed_device(device);
            continue;
        }
        if (was->trusted != device.trusted) {
            write_flag(document(), device_control_path(device.path, kTrustedEntry),
                       device.trusted);
        }
    }
}

void BluetoothPane::read_adapter(const Answer<bool>& scanning, const Answer<bool>& powered) {
    state_.scanning = scanning.value_or(state_.scanning);
    const bool was_powered = state_.powered;
    state_.powered = powered.value_or(state_.powered);
    // An adapter that did not answer (BlueZ stopped) is not shown as on or off.
    state_.power_known = powered.has_value();
    // Changed elsewhere: the switch shows it, and does not ask to change it back.
    if (state_.powered != was_powered) write_flag(document(), kEnabledKey, state_.powered);
}

}  // namespace settings::panes::bluetooth

namespace settings::panes::bluetooth {

mirn::toolkit::WidgetBox BluetoothPane::view() const {
    auto power = bluetooth_switch_binding(kPowerAction);
    if (!power) {
        mirn::log::warn("Bluetooth power action is part of the static resource contract",
                        {{mirn::log::field::kOp, "bluetooth_switch_binding"},
                         {mirn::log::field::kAction, kPowerAction}});
    }
    return bluetooth_page(state_, document(), std::move(power), device_heights_);
}

std::optional<std::string> BluetoothPane::waiting_words(std::string_view,
                                                       std::string_view action) const {
    constexpr std::pair<std::string_view, std::string_view> kUnderWay[] = {
        {kPairAction, "Pairing\u2026"},
        {kConnectAction, "Connecting\u2026"},
        {kDisconnectAction, "Disconnecting\u2026"},
        {kForgetAction, "Forgetting the device\u2026"},
        {kScanAction, "Looking for devices\u2026"},
    };
    for (const auto& [known, words] : kUnderWay) {
        if (action == known) return std::string(words);
    }
    return std::nullopt;
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    auto pane = std::make_unique<BluetoothPane>();
    pane->with_operation_cells(inputs);
    return pane;
}

}  // namespace settings::panes::bluetooth
