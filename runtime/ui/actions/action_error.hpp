#pragma once

#include <string>
#include <string_view>

namespace mirn::actions {

enum class ActionErrorKind {
    // The arguments of an invocation do not fit the action's parameters.
    InvalidArguments,
    // The resource has no action of that id, or the action cannot be invoked.
    ActionNotExported,
    // No decoder is registered under the action name.
    UnknownAction,
    // A handler produced an operation other than the one its ActionSpec names.
    OperationMismatch,
    // The typed action refused to apply to the document.
    Rejected,
    // The transport could not carry the dispatch.
    Transport,
    // A broken invariant inside a handler or builder.
    Internal,
};

// The failure of any action-model operation. `message` is the person-facing text; `action` and
// `resource` name what failed where they are known.
struct ActionError {
    ActionErrorKind kind = ActionErrorKind::Internal;
    std::string action;
    std::string resource;
    std::string message;

    static ActionError invalid_arguments(std::string_view action, std::string_view message);
    static ActionError not_exported(std::string_view resource, std::string_view action);
    static ActionError unknown_action(std::string_view action);
    static ActionError operation_mismatch(std::string_view expected, std::string_view actual);
    static ActionError rejected(std::string_view message);
    static ActionError transport(std::string_view message);
    static ActionError internal(std::string_view message);

    // One line for logs and for people: what failed and why.
    std::string text() const;

    friend bool operator==(const ActionError&, const ActionError&) = default;
};

}  // namespace mirn::actions
