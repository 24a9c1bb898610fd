#pragma once

#include <optional>
#include <string>
#include <utility>

#include "operation_state/operation_state.hpp"
#include "toolkit/local_state.hpp"

namespace settings::panes {

// How a pane's requests travel: the general request cell, or the Devices & Sync cell.
template <class Operation>
struct RequestCell {
    using Value = OperationRequest;
    static std::optional<TakenOperation<Operation>> take(
        const mirn::toolkit::LocalState<Value>& cell) {
        return take_operation_request<Operation>(cell);
    }
};

template <>
struct RequestCell<actions::DeviceMeshOperation> {
    using Value = DeviceMeshRequest;
    static std::optional<TakenOperation<actions::DeviceMeshOperation>> take(
        const mirn::toolkit::LocalState<Value>& cell) {
        return take_device_mesh_request(cell);
    }
};

// The executor's hand-off for a pane whose operations are of type Operation, written once.
// Until the application attaches its cells the pane works on placeholders of its own.
//
// At every sync the pane calls `collect`, which moves its request out of the cell into the
// inbox: the request is the pane's from then on, so it never fails as untaken while the pane
// is still waiting for its first reading of the device. When the pane can act it takes the
// request with `next`, and ends it with `answer` on every path, a request that changes nothing
// included. A pane dropped with a request in hand leaves the failure to the executor.
// UI thread only.
template <class Operation>
class OperationInbox {
  public:
    using Cell = mirn::toolkit::LocalState<typename RequestCell<Operation>::Value>;

    OperationInbox()
        : requests_(Cell::create(typename RequestCell<Operation>::Value{})),
          status_(mirn::toolkit::LocalState<OperationStatus>::create(operation_status::Idle{})) {}

    void attach_requests(Cell cell) {
        requests_ = std::move(cell);
        requests_attached_ = true;
    }
    void attach_status(mirn::toolkit::LocalState<OperationStatus> cell) {
        status_ = std::move(cell);
        status_attached_ = true;
    }
    bool requests_attached() const { return requests_attached_; }
    bool status_attached() const { return status_attached_; }
    const Cell& requests() const { return requests_; }
    const mirn::toolkit::LocalState<OperationStatus>& status() const { return status_; }

    // Takes the pane's request out of the cell, when one waits there.
    void collect() {
        if (kept_) return;
        kept_ = RequestCell<Operation>::take(requests_);
    }
    bool holds() const { return kept_.has_value(); }
    // The kept request, handed to the pane, which must answer it.
    std::optional<TakenOperation<Operation>> next() { return std::exchange(kept_, std::nullopt); }

    // Whether the status cell shows the operation under `key` running.
    bool running(const std::string& key) const { return is_running(status_.get(), key); }
    // Publishes the final status under `key` while the cell still shows it running; a late
    // answer never overwrites a newer state.
    bool answer(const std::string& key, DeviceLocalOutcome outcome) const {
        return publish_outcome(status_, key, std::move(outcome));
    }

  private:
    Cell requests_;
    mirn::toolkit::LocalState<OperationStatus> status_;
    std::optional<TakenOperation<Operation>> kept_;
    bool requests_attached_ = false;
    bool status_attached_ = false;
};

}  // namespace settings::panes
