#include "executor/device_local_executor.hpp"

#include <utility>

#include "executor/messages.hpp"

namespace settings {

namespace {

namespace msg = executor_message;

device_local::Refused refused(std::string message) { return {std::move(message)}; }

}  // namespace

// The executor as one run of an operation of `section` sees it.
class DeviceLocalExecutor::Run final : public OperationRun {
  public:
    Run(DeviceLocalExecutor& executor, Section section) : executor_(executor), section_(section) {}

    const DeviceAccess& device() const override { return executor_.device_; }
    // A refused request still leaves its section shown.
    void show_section() override { executor_.host_.select_section(section_); }
    DeviceLocalAnswer finish(std::string key, DeviceLocalOutcome outcome) override {
        return executor_.finish(std::move(key), std::move(outcome));
    }
    DeviceLocalAnswer finish_on_worker(std::string key,
                                       std::function<DeviceLocalOutcome()> work) override {
        return executor_.finish_on_worker(std::move(key), std::move(work));
    }
    DeviceLocalAnswer hand_off(OperationRequest request) override {
        std::string key = request.key;
        executor_.cells_.requests.publish(std::move(request));
        return executor_.hand_off(std::move(key), section_);
    }
    DeviceLocalAnswer hand_off(DeviceMeshRequest request) override {
        std::string key = request.key;
        executor_.cells_.mesh_requests.publish(std::move(request));
        return executor_.hand_off(std::move(key), section_);
    }

  private:
    DeviceLocalExecutor& executor_;
    Section section_;
};

DeviceLocalExecutor::DeviceLocalExecutor(DeviceLocalCells cells, DeviceLocalHost& host,
                                         DeviceAccess device,
                                         std::span<const OwnedOperation> operations)
    : cells_(std::move(cells)), host_(host), device_(std::move(device)), operations_(operations) {
    worker_.on_failure(
        [](const JobFailure& failure) { return DeviceLocalOutcome::failure(failure.text); });
}

DeviceLocalAnswer DeviceLocalExecutor::apply(std::string_view command, std::uint8_t kind,
                                             std::string_view payload, bool in_flight) {
    if (kind != kEffectKind) return refused(std::string(msg::not_effect));
    if (in_flight) return refused(std::string(msg::still_running));
    for (const OwnedOperation& owned : operations_) {
        if (owned.operation.command != command) continue;
        Run run(*this, owned.section);
        return owned.operation.run(run, payload);
    }
    return device_local::NotDeviceLocal{};
}

DeviceLocalAnswer DeviceLocalExecutor::finish(std::string key, DeviceLocalOutcome outcome) {
    handed_off_.reset();
    // Both publications happen, so a reader of versions sees the operation start and end.
    cells_.status.publish(operation_status::Running{key});
    cells_.status.publish(final_status(key, std::move(outcome)));
    // A fresh pane reads what the operation changed.
    host_.rebuild_shell();
    return device_local::Started{std::move(key)};
}

DeviceLocalAnswer DeviceLocalExecutor::hand_off(std::string key, Section section) {
    cells_.status.publish(operation_status::Running{key});
    handed_off_ = HandedOff{key, section};
    return device_local::Started{std::move(key)};
}

DeviceLocalAnswer DeviceLocalExecutor::finish_on_worker(std::string key,
                                                        std::function<DeviceLocalOutcome()> work) {
    const bool started = worker_.spawn(
        [work = std::move(work)](JobTicket<DeviceLocalOutcome> ticket, std::stop_token) {
            std::move(ticket).publish(work());
        });
    if (!started) return refused(std::string(msg::window_closing));
    handed_off_.reset();
    on_worker_ = OnWorker{key, false};
    cells_.status.publish(operation_status::Running{key});
    return device_local::Started{std::move(key)};
}

void DeviceLocalExecutor::poll() {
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

void DeviceLocalExecutor::fail_handed_off(std::string_view message) {
    std::string key = std::move(handed_off_->key);
    handed_off_.reset();
    withdraw_request(key);
    publish_outcome(cells_.status, key, DeviceLocalOutcome::failure(message));
}

void DeviceLocalExecutor::content_replaced(Section shown) {
    if (!handed_off_) return;
    if (!is_running(cells_.status.get(), handed_off_->key)) {
        handed_off_.reset();
        return;
    }
    // The new pane of the owning section takes a request that is still waiting.
    if (request_waiting(handed_off_->key) && shown == handed_off_->section) return;
    fail_handed_off(request_waiting(handed_off_->key) ? msg::request_not_taken : msg::pane_closed);
}

void DeviceLocalExecutor::content_synced() {
    if (!handed_off_) return;
    if (!is_running(cells_.status.get(), handed_off_->key)) {
        handed_off_.reset();
        return;
    }
    if (request_waiting(handed_off_->key)) fail_handed_off(msg::request_not_taken);
}

void DeviceLocalExecutor::abandon(const std::string& key, std::string_view message) {
    if (on_worker_ && on_worker_->key == key && !on_worker_->abandoned) {
        on_worker_->abandoned = true;
        publish_outcome(cells_.status, key, DeviceLocalOutcome::failure(message));
        return;
    }
    if (!handed_off_ || handed_off_->key != key) return;
    fail_handed_off(message);
}

}  // namespace settings
