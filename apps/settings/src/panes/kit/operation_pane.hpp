#pragma once

// A pane that takes the executor's operations of one type: the inbox and the wiring of the
// request and status cells, written once for every such pane. UI thread only.

#include <type_traits>
#include <utility>

#include "panes/kit/operation_inbox.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/pane_inputs.hpp"

namespace settings::panes {

template <class Operation, class Base = Pane>
class OperationPane : public Base {
  public:
    using RequestsCell = typename OperationInbox<Operation>::Cell;

    OperationPane& with_operation_requests(RequestsCell cell) {
        inbox_.attach_requests(std::move(cell));
        return *this;
    }
    OperationPane& with_operation_status(mirn::toolkit::LocalState<OperationStatus> cell) {
        inbox_.attach_status(std::move(cell));
        return *this;
    }

    // Attaches the cells of `inputs` the pane's operations travel through; those left out
    // stay the pane's own placeholders.
    OperationPane& with_operation_cells(const PaneInputs& inputs) {
        if constexpr (std::is_same_v<typename RequestCell<Operation>::Value, DeviceMeshRequest>) {
            if (inputs.device_mesh_requests) with_operation_requests(*inputs.device_mesh_requests);
        } else {
            if (inputs.operation_requests) with_operation_requests(*inputs.operation_requests);
        }
        if (inputs.operation_status) with_operation_status(*inputs.operation_status);
        return *this;
    }

  protected:
    using Base::Base;

    OperationInbox<Operation> inbox_;
};

}  // namespace settings::panes
