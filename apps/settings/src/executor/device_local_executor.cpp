#include "executor/device_local_executor.hpp"

#include <utility>

#include "actions/operation_commands.hpp"
#include "actions/operation_key.hpp"
#include "executor/handoff_checks.hpp"
#include "executor/input_operations.hpp"
#include "executor/messages.hpp"
#include "executor/time_date_operations.hpp"

namespace settings {

namespace {

namespace act = actions;
namespace msg = executor_message;

device_local::Refused refused(std::string message) { return {std::move(message)}; }

DeviceLocalLane lane_of(std::string_view command, std::string_view payload) {
    if (command != act::command::agent_model_operation) return DeviceLocalLane::shared;
    auto operation = act::parse_operation<act::AgentModelOperation>(payload);
    const bool staging =
        operation && std::holds_alternative<act::agent_model::StageAccelerator>(*operation);
    return staging ? DeviceLocalLane::staging : DeviceLocalLane::shared;
}

}  // namespace

DeviceLocalExecutor::DeviceLocalExecutor(DeviceLocalCells cells, DeviceLocalHost& host,
                                         DeviceAccess device)
    : cells_(std::move(cells)), host_(host), device_(std::move(device)) {
    worker_.on_failure(
        [](const JobFailure& failure) { return DeviceLocalOutcome::failure(failure.text); });
}

DeviceLocalAnswer DeviceLocalExecutor::apply(std::string_view command, std::uint8_t kind,
                                             std::string_view payload, bool in_flight,
                                             bool staging_in_flight) {
    if (kind != kEffectKind) return refused(std::string(msg::not_effect));
    const bool lane_busy =
        lane_of(command, payload) == DeviceLocalLane::staging ? staging_in_flight : in_flight;
    if (lane_busy) return refused(std::string(msg::still_running));

    namespace cmd = act::command;
    if (command == cmd::input_operation) {
        return run<act::InputOperation>(command, payload, Section::MouseKeyboard);
    }
    if (command == cmd::keyboard_source_operation) {
        return run<act::KeyboardSourceOperation>(command, payload, Section::MouseKeyboard);
    }
    if (command == cmd::time_date_operation) {
        return run<act::TimeDateOperation>(command, payload, Section::TimeDate);
    }
    if (command == cmd::update_operation) {
        return run<act::UpdateOperation>(command, payload, Section::Updates);
    }
    if (command == cmd::power_operation) {
        return run<act::PowerOperation>(command, payload, Section::Power);
    }
    if (command == cmd::network_operation) {
        return run<act::NetworkOperation>(command, payload, Section::Network);
    }
    if (command == cmd::bluetooth_operation) {
        return run<act::BluetoothOperation>(command, payload, Section::Bluetooth);
    }
    if (command == cmd::storage_operation) {
        return run<act::StorageOperation>(command, payload, Section::Storage);
    }
    if (command == cmd::audio_operation) {
        return run<act::AudioOperation>(command, payload, Section::Sound);
    }
    if (command == cmd::display_operation) {
        return run<act::DisplayOperation>(command, payload, Section::Displays);
    }
    if (command == cmd::printer_operation) {
        return run<act::PrinterOperation>(command, payload, Section::Printers);
    }
    if (command == cmd::user_operation) {
        return run<act::UserOperation>(command, payload, Section::Users);
    }
    if (command == cmd::agent_model_operation) {
        return run<act::AgentModelOperation>(command, payload, Section::AgentModels);
    }
    if (command == cmd::device_mesh_operation) {
        return run<act::DeviceMeshOperation>(command, payload, Section::DevicesSync);
    }
    return device_local::NotDeviceLocal{};
}

template <class T>
DeviceLocalAnswer DeviceLocalExecutor::run(std::string_view command, std::string_view payload,
                                           Section section) {
    auto operation = act::parse_operation<T>(payload);
    if (!operation) return refused(std::move(operation.error().message));

    // The audio graph is read before the section changes, as the Sound page shows it.
    std::optional<AudioInventory> audio;
    if constexpr (std::is_same_v<T, act::AudioOperation>) audio = device_.audio_inventory();

    // A refused request still leaves its section shown.
    host_.select_section(section);

    if constexpr (std::is_same_v<T, act::InputOperation>) {
        return persist(command, *operation, [operation = *operation, device = device_] {
            return run_input_operation(operation, device);
        });
    } else if constexpr (std::is_same_v<T, act::KeyboardSourceOperation>) {
        return persist(command, *operation, [operation = *operation, device = device_] {
            return run_keyboard_source_operation(operation, device);
        });
    } else if constexpr (std::is_same_v<T, act::TimeDateOperation>) {
        if (changes_time_service(*operation)) return apply_on_worker(command, *operation);
        return persist(command, *operation, [operation = *operation, device = device_] {
            return run_time_date_operation(operation, device);
        });
    } else {
        Refusal refusal;
        if constexpr (std::is_same_v<T, act::UpdateOperation>) {
            refusal = check_update(*operation);
        } else if constexpr (std::is_same_v<T, act::PowerOperation>) {
            refusal = check_power(*operation, device_);
        } else if constexpr (std::is_same_v<T, act::NetworkOperation>) {
            refusal = check_network(*operation, device_);
        } else if constexpr (std::is_same_v<T, act::BluetoothOperation>) {
            refusal = check_bluetooth(*operation, device_);
        } else if constexpr (std::is_same_v<T, act::PrinterOperation>) {
            refusal = check_printer(*operation, device_);
        } else if constexpr (std::is_same_v<T, act::AudioOperation>) {
            refusal = check_audio(*operation, *audio);
        } else if constexpr (std::is_same_v<T, act::DisplayOperation>) {
            refusal = check_display(*operation, device_);
        }
        if (refusal) return refused(std::move(*refusal));
        const DeviceLocalLane lane = lane_of(command, payload);
        return hand_off(command, std::move(*operation), section, lane);
    }
}

template <class T>
DeviceLocalAnswer DeviceLocalExecutor::persist(std::string_view command, const T& operation,
                                               std::function<DeviceLocalOutcome()> change) {
    auto key = act::operation_key(command, operation);
    if (!key) return refused(std::move(key.error()));
    handed_off_.reset();
    // Both publications happen, so a reader of versions sees the operation start and end: at
    // once while the preferences are free, or once another program has let go of them.
    cells_.status.publish(operation_status::Running{*key});
    saves_.run(std::move(change), [this, key = *key](DeviceLocalOutcome outcome) {
        // A change the caller gave up on still lands; only its status is no longer told.
        if (is_running(cells_.status.get(), key)) {
            cells_.status.publish(final_status(key, std::move(outcome)));
        }
        // A fresh pane reads what the operation changed.
        host_.rebuild_shell();
    });
    return device_local::Started{std::move(*key)};
}

template <class T>
DeviceLocalAnswer DeviceLocalExecutor::hand_off(std::string_view command, T operation,
                                                Section section, DeviceLocalLane lane) {
    // The key comes first: a request is never published that no status could finish.
    auto key = act::operation_key(command, operation);
    if (!key) return refused(std::move(key.error()));
    if constexpr (std::is_same_v<T, act::DeviceMeshOperation>) {
        cells_.mesh_requests.publish(DeviceMeshRequest{std::move(operation), *key});
    } else {
        // Both lanes share the request cell: a request of the other lane that no pane has taken
        // yet is not overwritten.
        const auto& other = lane == DeviceLocalLane::staging ? handed_off_ : staging_handed_off_;
        if (other && request_waiting(other->key)) return refused(std::string(msg::still_running));
        cells_.requests.publish(OperationRequest{std::move(operation), *key});
    }
    cells_.status_of(lane).publish(operation_status::Running{*key});
    auto& handed_off = lane == DeviceLocalLane::staging ? staging_handed_off_ : handed_off_;
    handed_off = HandedOff{*key, section, lane};
    return device_local::Started{std::move(*key), lane};
}

DeviceLocalAnswer DeviceLocalExecutor::apply_on_worker(std::string_view command,
                                                       const act::TimeDateOperation& operation) {
    auto key = act::operation_key(command, operation);
    if (!key) return refused(std::move(key.error()));
    const bool started = worker_.spawn(
        [operation, device = device_](JobTicket<DeviceLocalOutcome> ticket, std::stop_token) {
            std::move(ticket).publish(run_time_date_operation(operation, device));
        });
    if (!started) return refused(std::string(msg::window_closing));
    handed_off_.reset();
    on_worker_ = OnWorker{*key, false};
    cells_.status.publish(operation_status::Running{*key});
    return device_local::Started{std::move(*key)};
}

void DeviceLocalExecutor::poll() {
    saves_.deliver();
    if (!on_worker_) return;
    auto outcome = worker_.poll();
    if (!outcome) return;
    OnWorker ended = std::move(*on_worker_);
    on_worker_.reset();
    if (!ended.abandoned && is_running(cells_.status.get(), ended.key)) {
        cells_.status.publish(final_status(ended.key, std::move(*outcome)));
    }
    // A fresh pane reads what the operation changed, even one the caller gave up on.
    host_.rebuild_shell();
}

bool DeviceLocalExecutor::request_waiting(const std::string& key) const {
    OperationRequest request = cells_.requests.get();
    if (!request.empty() && request.key == key) return true;
    DeviceMeshRequest mesh = cells_.mesh_requests.get();
    return !mesh.empty() && mesh.key == key;
}

void DeviceLocalExecutor::withdraw_request(const std::string& key) {
    if (OperationRequest request = cells_.requests.get(); !request.empty() && request.key == key) {
        cells_.requests.publish(OperationRequest{});
    }
    if (DeviceMeshRequest mesh = cells_.mesh_requests.get(); !mesh.empty() && mesh.key == key) {
        cells_.mesh_requests.publish(DeviceMeshRequest{});
    }
}

void DeviceLocalExecutor::fail_handed_off(std::optional<HandedOff>& handed_off,
                                          std::string_view message) {
    HandedOff ended = std::move(*handed_off);
    handed_off.reset();
    withdraw_request(ended.key);
    publish_outcome(cells_.status_of(ended.lane), ended.key, DeviceLocalOutcome::failure(message));
}

void DeviceLocalExecutor::settle_staging(bool pane_may_take) {
    if (!staging_handed_off_) return;
    const std::string& key = staging_handed_off_->key;
    if (!is_running(cells_.staging_status.get(), key) || !request_waiting(key)) {
        staging_handed_off_.reset();
        return;
    }
    if (!pane_may_take) fail_handed_off(staging_handed_off_, msg::request_not_taken);
}

void DeviceLocalExecutor::content_replaced(Section shown) {
    settle_staging(staging_handed_off_ && shown == staging_handed_off_->section);
    if (!handed_off_) return;
    if (!is_running(cells_.status.get(), handed_off_->key)) {
        handed_off_.reset();
        return;
    }
    // The new pane of the owning section takes a request that is still waiting.
    if (request_waiting(handed_off_->key) && shown == handed_off_->section) return;
    fail_handed_off(handed_off_,
                    request_waiting(handed_off_->key) ? msg::request_not_taken : msg::pane_closed);
}

void DeviceLocalExecutor::content_synced() {
    settle_staging(false);
    if (!handed_off_) return;
    if (!is_running(cells_.status.get(), handed_off_->key)) {
        handed_off_.reset();
        return;
    }
    if (request_waiting(handed_off_->key)) fail_handed_off(handed_off_, msg::request_not_taken);
}

void DeviceLocalExecutor::abandon(const std::string& key, std::string_view message) {
    if (on_worker_ && on_worker_->key == key && !on_worker_->abandoned) {
        on_worker_->abandoned = true;
        publish_outcome(cells_.status, key, DeviceLocalOutcome::failure(message));
        return;
    }
    if (staging_handed_off_ && staging_handed_off_->key == key) {
        fail_handed_off(staging_handed_off_, message);
        return;
    }
    // A staging its pane has taken: the failure stands, so that a late answer cannot replace it.
    if (publish_outcome(cells_.staging_status, key, DeviceLocalOutcome::failure(message))) return;
    if (handed_off_ && handed_off_->key == key) fail_handed_off(handed_off_, message);
}

}  // namespace settings
