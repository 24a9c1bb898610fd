/*
 * Checks that a handler's encoded action names the expected operation. It returns the action
 * unchanged, or a mismatch error built from the expected name, then the produced one.
 */
#include "actions/encoded_action.hpp"

#include <utility>

namespace mirn::actions {

std::expected<EncodedAction, ActionError> enforce_operation_type(EncodedAction action,
                                                                 std::string_view operation) {
    if (action.operation != operation) {
        return std::unexpected(ActionError::operation_mismatch(operation, action.operation));
    }
    return action;
}

}  // namespace mirn::actions
