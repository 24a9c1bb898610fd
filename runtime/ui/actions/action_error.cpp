/*
 * Builds an ActionError value for each kind and renders it as one line. Each factory fixes the
 * kind and fills in the action and resource fields it knows. text() returns the message unchanged
 * for every kind except InvalidArguments with a named action, which gets a prefix.
 */
#include "actions/action_error.hpp"

#include <fmt/format.h>

#include "json/error.hpp"

namespace mirn::actions {

ActionError ActionError::invalid_arguments(std::string_view action, std::string_view message) {
    // resource stays empty here. ActionArgs::from_json also passes an empty action, which
    // ActionSpec::build_json sets afterwards, and that enables the prefix in text().
    return {ActionErrorKind::InvalidArguments, std::string(action), {}, std::string(message)};
}

ActionError ActionError::not_exported(std::string_view resource, std::string_view action) {
    return {ActionErrorKind::ActionNotExported, std::string(action), std::string(resource),
            fmt::format("action {} is not exported by resource {}", json::echo_prefix(action),
                        json::echo_prefix(resource))};
}

ActionError ActionError::unknown_action(std::string_view action) {
    return {ActionErrorKind::UnknownAction,
            std::string(action),
            {},
            fmt::format("no action is registered under {}", json::echo_prefix(action))};
}

// Here the action field carries the expected operation name, not an action id.
ActionError ActionError::operation_mismatch(std::string_view expected, std::string_view actual) {
    return {ActionErrorKind::OperationMismatch,
            std::string(expected),
            {},
            fmt::format("handler produced operation {} where {} was expected", actual, expected)};
}

ActionError ActionError::rejected(std::string_view message) {
    return {ActionErrorKind::Rejected, {}, {}, std::string(message)};
}

ActionError ActionError::transport(std::string_view message) {
    return {ActionErrorKind::Transport, {}, {}, std::string(message)};
}

ActionError ActionError::internal(std::string_view message) {
    return {ActionErrorKind::Internal, {}, {}, std::string(message)};
}

std::string ActionError::text() const {
    // Action "charge" with message "x" renders as "invalid arguments for charge: x". With no
    // action, only the message is shown.
    if (kind == ActionErrorKind::InvalidArguments && !action.empty()) {
        return fmt::format("invalid arguments for {}: {}", action, message);
    }
    return message;
}

}  // namespace mirn::actions
