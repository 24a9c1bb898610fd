#include "executor/device_local_executor.hpp"

#include <utility>
#include <variant>

#include "executor/messages.hpp"
#include "payloads/command_of.hpp"
#include "payloads/payload.hpp"
#include "settings_store/saves_wait.hpp"

namespace settings {

namespace {

namespace act = actions;
namespace msg = executor_message;

device_local::Refused refused(std::string message) { return {std::move(message)}; }

DeviceLocalLane lane_of(std::string_view command, std::string_view payload) {
    if (command != act::command_of<act::AgentModelOperation>()) return DeviceLocalLane::shared;
    auto operation = act::parse_operation<act::AgentModelOperation>(payload);
    const bool staging =
        operation && std::holds_alternative<act::agent_model::StageAccelerator>(*operation);
    return staging ? DeviceLocalLane::staging : DeviceLocalLane::shared;
}

}  // namespace

// The executor as one run of an operation of `section`, in `lane`, sees it.
class DeviceLocalExecutor::Run final : public OperationRun {
  public:
    Run(DeviceLocalExecutor& executor, Section section, DeviceLocalLane lane)
        : executor_(executor), section_(section), lane_(lane) {}

    const PaneAccesses& accesses() const override { return executor_.accesses_; }
    // A refused request still leaves its section shown.
    void show_section() override { executor_.host_.select_section(section_); }
    DeviceLocalAnswer persist(std::string key,
                              std::function<DeviceLocalOutcome()> change) override {
        return executor_.persist(std::move(key), std::move(change));
    }
    DeviceLocalAnswer finish(std::string key, DeviceLocalOutcome outcome) override {
        return executor_.finish(std::move(key), std::move(outcome));
    }
    DeviceLocalAnswer finish_on_worker(std::string key,
                                       std::function<DeviceLocalOutcome()> work) override {
        return executor_.finish_on_worker(std::move(key), std::move(work));
    }
    DeviceLocalAnswer check_on_worker(
        std::string key, std::function<Refusal()> check,
        std::function<DeviceLocalAnswer(OperationRun&, Refusal)> then) override {
        return executor_.check_on_worker(std::move(key), section_, lane_, std::move(check),
                                         std::move(then));
    }
    DeviceLocalAnswer hand_off(OperationRequest request) override {
        return executor_.hand_off(std::move(request), section_, lane_);
    }
    DeviceLocalAnswer hand_off(DeviceMeshRequest request) override {
        return executor_.hand_off(std::move(request), section_, lane_);
    }

  private:
    DeviceLocalExecutor& executor_;
    Section section_;
    DeviceLocalLane lane_;
};

DeviceLocalExecutor::DeviceLocalExecutor(DeviceLocalCells cells, DeviceLocalHost& host,
                                         std::span<const OwnedOperation> operations,
                                         PaneAccesses stand_ins)
    : cells_(std::move(cells)),
      host_(host),
      operations_(operations),
      accesses_(std::move(stand_ins)) {
    for (const OwnedOperation& owned : operations_) {
        if (owned.operation.bind_live != nullptr) owned.operation.bind_live(accesses_);
    }
    worker_.on_failure(
        [](const JobFailure& failure) { return DeviceLocalOutcome::failure(failure.text); });
    // A check that threw refuses its operation with what went wrong.
    checks_.on_failure([](const JobFailure& failure) { return refuse(failure.text); });
}

DeviceLocalAnswer DeviceLocalExecutor::apply(std::string_view command, std::uint8_t kind,
                                             std::string_view payload, bool in_flight,
                                             bool staging_in_flight) {
    if (kind != kEffectKind) return refused(std::string(msg::kNotEffect));
    const DeviceLocalLane lane = lane_of(command, payload);
    const bool lane_busy = lane == DeviceLocalLane::staging ? staging_in_flight : in_flight;
    if (lane_busy) return refused(std::string(msg::kStillRunning));
    for (const OwnedOperation& owned : operations_) {
        if (owned.operation.command != command) continue;
        Run run(*this, owned.section, lane);
        return owned.operation.run(run, payload);
    }
    return device_local::NotDeviceLocal{};
}

DeviceLocalAnswer DeviceLocalExecutor::persist(std::string key,
                                               std::function<DeviceLocalOutcome()> change) {
    handed_off_.reset();
    // Both publications happen, so a reader of versions sees the operation start and end: at
    // once while the preferences are free, or once another program has let go of them.
    cells_.status.publish(operation_status::Running{key});
    std::optional<mirn::settings_store::DeferredSaveTicket> waiting;
    const bool ran = saves_.run(
        std::move(change),
        [this, key](DeviceLocalOutcome outcome) {
            if (persisting_ && persisting_->key == key) {
                persisting_.reset();
                mirn::settings_store::set_operation_save(std::nullopt);
            }
            // A change the caller gave up on once it had begun still lands; only its status is
            // no longer told.
            if (is_running(cells_.status.get(), key)) {
                cells_.status.publish(final_status(key, std::move(outcome)));
            }
            // A fresh pane reads what the operation changed.
            host_.rebuild_shell();
        },
        &waiting);
    // A change waiting for another program's lock can still be withdrawn by a cancel.
    if (!ran && waiting) {
        // Its control says why it waits from this.
        mirn::settings_store::set_operation_save(*waiting);
        persisting_ = Persisting{key, *std::move(waiting)};
    }
    return device_local::Started{std::move(key)};
}

DeviceLocalAnswer DeviceLocalExecutor::finish(std::string key, DeviceLocalOutcome outcome) {
    handed_off_.reset();
    cells_.status.publish(operation_status::Running{key});
    cells_.status.publish(final_status(key, std::move(outcome)));
    host_.rebuild_shell();
    return device_local::Started{std::move(key)};
}

DeviceLocalAnswer DeviceLocalExecutor::hand_off(OperationRequest request, Section section,
                                                DeviceLocalLane lane) {
    // Both lanes share the request cell: a request of the other lane that no pane has taken yet
    // is not overwritten.
    const auto& other = lane == DeviceLocalLane::staging ? handed_off_ : staging_handed_off_;
    if (other && request_waiting(other->key)) return refused(std::string(msg::kStillRunning));
    std::string key = request.key;
    cells_.requests.publish(std::move(request));
    return running(std::move(key), section, lane);
}

DeviceLocalAnswer DeviceLocalExecutor::hand_off(DeviceMeshRequest request, Section section,
                                                DeviceLocalLane lane) {
    std::string key = request.key;
    cells_.mesh_requests.publish(std::move(request));
    return running(std::move(key), section, lane);
}

DeviceLocalAnswer DeviceLocalExecutor::running(std::string key, Section section,
                                               DeviceLocalLane lane) {
    cells_.status_of(lane).publish(operation_status::Running{key});
    auto& handed_off = lane == DeviceLocalLane::staging ? staging_handed_off_ : handed_off_;
    handed_off = HandedOff{key, section, lane};
    return device_local::Started{std::move(key), lane};
}

DeviceLocalAnswer DeviceLocalExecutor::finish_on_worker(std::string key,
                                                        std::function<DeviceLocalOutcome()> work) {
    const bool started = worker_.spawn(
        [work = std::move(work)](JobTicket<DeviceLocalOutcome> ticket, std::stop_token) {
            std::move(ticket).publish(work());
        });
    if (!started) return refused(std::string(msg::kWindowClosing));
    handed_off_.reset();
    on_worker_ = key;
    cells_.status.publish(operation_status::Running{key});
    return device_local::Started{std::move(key)};
}

DeviceLocalAnswer DeviceLocalExecutor::check_on_worker(
    std::string key, Section section, DeviceLocalLane lane, std::function<Refusal()> check,
    std::function<DeviceLocalAnswer(OperationRun&, Refusal)> then) {
    const bool started =
        checks_.spawn([check = std::move(check)](JobTicket<Refusal> ticket, std::stop_token) {
            std::move(ticket).publish(check());
        });
    if (!started) return refused(std::string(msg::kWindowClosing));
    if (lane == DeviceLocalLane::shared) handed_off_.reset();
    checking_ = Checking{key, section, lane, std::move(then)};
    return device_local::Started{std::move(key), lane};
}

void DeviceLocalExecutor::finish_check() {
    if (!checking_) return;
    auto refusal = checks_.poll();
    if (!refusal) return;
    Checking ended = std::move(*checking_);
    checking_.reset();
    Run run(*this, ended.section, ended.lane);
    const DeviceLocalAnswer answer = ended.then(run, std::move(*refusal));
    if (const auto* refused = std::get_if<device_local::Refused>(&answer)) {
        cells_.status_of(ended.lane).publish(
            final_status(ended.key, DeviceLocalOutcome::failure(refused->message)));
    }
}

void DeviceLocalExecutor::poll() {
    saves_.deliver();
    finish_check();
    if (outliving_) {
        if (std::optional<DeviceLocalOutcome> outcome = outliving_->outcome.given()) {
            if (is_running(cells_.status.get(), outliving_->key)) {
                cells_.status.publish(final_status(outliving_->key, std::move(*outcome)));
            }
            outliving_.reset();
        }
    }
    if (!on_worker_) return;
    auto outcome = worker_.poll();
    if (!outcome) return;
    const std::string key = std::move(*on_worker_);
    on_worker_.reset();
    if (is_running(cells_.status.get(), key)) {
        cells_.status.publish(final_status(key, std::move(*outcome)));
    }
    // A fresh pane reads what the operation changed.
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
    if (!pane_may_take) fail_handed_off(staging_handed_off_, msg::kRequestNotTaken);
}

void DeviceLocalExecutor::content_replaced(Section shown) {
    settle_staging(staging_handed_off_ && shown == staging_handed_off_->section);
    if (!handed_off_) return;
    if (!is_running(cells_.status.get(), handed_off_->key)) {
        (void)take_left_outcome(handed_off_->key);
        handed_off_.reset();
        return;
    }
    // The new pane of the owning section takes a request that is still waiting.
    if (request_waiting(handed_off_->key) && shown == handed_off_->section) return;
    // Its pane closed with it in hand, and its work goes on: what that comes to answers it.
    if (!request_waiting(handed_off_->key)) {
        if (std::optional<LateOutcome> late = take_left_outcome(handed_off_->key)) {
            outliving_ = Outliving{handed_off_->key, std::move(*late)};
            handed_off_.reset();
            return;
        }
    }
    fail_handed_off(handed_off_,
                    request_waiting(handed_off_->key) ? msg::kRequestNotTaken : msg::kPaneClosed);
}

void DeviceLocalExecutor::content_synced() {
    settle_staging(false);
    if (!handed_off_) return;
    if (!is_running(cells_.status.get(), handed_off_->key)) {
        handed_off_.reset();
        return;
    }
    if (request_waiting(handed_off_->key)) fail_handed_off(handed_off_, msg::kRequestNotTaken);
}

bool DeviceLocalExecutor::abandon(const std::string& key, std::string_view message) {
    // A check the caller gave up on goes no further; its late answer is dropped with the next.
    if (checking_ && checking_->key == key) {
        const DeviceLocalLane lane = checking_->lane;
        checking_.reset();
        cells_.status_of(lane).publish(final_status(key, DeviceLocalOutcome::failure(message)));
        return true;
    }
    // A preferences change still waiting for another program's lock is withdrawn: it never
    // runs. Once it holds the lock it runs to its own outcome, which the caller polls for.
    if (persisting_ && persisting_->key == key) {
        if (!persisting_->ticket.abandon()) return false;
        persisting_.reset();
        mirn::settings_store::set_operation_save(std::nullopt);
        cells_.status.publish(final_status(key, DeviceLocalOutcome::failure(message)));
        return true;
    }
    // A request no pane has taken yet is withdrawn. One a pane has taken and a change on the
    // worker land whatever the caller does: they end with their own outcome.
    for (std::optional<HandedOff>* handed : {&staging_handed_off_, &handed_off_}) {
        if (*handed && (*handed)->key == key && request_waiting(key)) {
            fail_handed_off(*handed, message);
            return true;
        }
    }
    return false;
}

}  // namespace settings
