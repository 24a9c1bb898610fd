#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "actions/action_error.hpp"

namespace mirn::actions {

// An operation ready to run: its command name and its payload as JSON text.
struct EncodedAction {
    std::string operation;
    std::string payload;

    friend bool operator==(const EncodedAction&, const EncodedAction&) = default;
};

// Passes the action through when it names `operation`; a handler that produced another
// operation is a fault of that handler, reported rather than run.
std::expected<EncodedAction, ActionError> enforce_operation_type(EncodedAction action,
                                                                 std::string_view operation);

}  // namespace mirn::actions
