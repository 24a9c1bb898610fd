#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "actions/action_context.hpp"
#include "actions/invocation.hpp"

namespace mirn::toolkit {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
        return std::hash<std::string_view>{}(name);
    }
};

// The operation names a subtree handles; each name once.
using OperationNameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// The further value every routing operation hands on unchanged: who invokes and in what context.
struct OperationOrigin {
    std::string actor_id;
    std::optional<mirn::actions::ActionContext> context;
};

// Answer of `invoke_resource_operation`.
struct InvokeOutcome {
    enum class State : std::uint8_t { Handled, NotHandled, Failed };
    State state = State::NotHandled;
    std::string message;  // Failed only

    static InvokeOutcome handled() { return {State::Handled, {}}; }
    static InvokeOutcome not_handled() { return {State::NotHandled, {}}; }
    static InvokeOutcome failed(std::string message) { return {State::Failed, std::move(message)}; }
    friend bool operator==(const InvokeOutcome&, const InvokeOutcome&) = default;
};

// Answer of `invoke_resource_operation_v2`.
struct ResultOutcome {
    enum class State : std::uint8_t { Completed, NotHandled, Failed };
    State state = State::NotHandled;
    mirn::actions::ResultRecord record;  // Completed only
    std::string message;                 // Failed only

    static ResultOutcome completed(mirn::actions::ResultRecord record) {
        return {State::Completed, std::move(record), {}};
    }
    static ResultOutcome not_handled() { return {State::NotHandled, {}, {}}; }
    static ResultOutcome failed(std::string message) {
        return {State::Failed, {}, std::move(message)};
    }
    friend bool operator==(const ResultOutcome&, const ResultOutcome&) = default;
};

// Answer of `start_resource_operation` and `start_resource_operation_with_document`. Pending
// means the result is fetched later by polling with the same invocation id.
struct StartOutcome {
    enum class State : std::uint8_t { Completed, Pending, NotHandled, Failed };
    State state = State::NotHandled;
    mirn::actions::ResultRecord record;  // Completed only
    std::string message;                 // Failed only

    static StartOutcome completed(mirn::actions::ResultRecord record) {
        return {State::Completed, std::move(record), {}};
    }
    static StartOutcome pending() { return {State::Pending, {}, {}}; }
    static StartOutcome not_handled() { return {State::NotHandled, {}, {}}; }
    static StartOutcome failed(std::string message) {
        return {State::Failed, {}, std::move(message)};
    }
    friend bool operator==(const StartOutcome&, const StartOutcome&) = default;
};

// A final answer of `poll_resource_operation`; "no answer yet" is the empty optional.
struct PollOutcome {
    enum class State : std::uint8_t { Completed, Failed, Cancelled };
    State state = State::Completed;
    mirn::actions::InvocationId invocation;
    std::string code;     // Failed only
    std::string message;  // completion text, failure message or cancellation text

    static PollOutcome completed(mirn::actions::InvocationId id, std::string text) {
        return {State::Completed, id, {}, std::move(text)};
    }
    static PollOutcome failed(mirn::actions::InvocationId id, std::string code,
                              std::string message) {
        return {State::Failed, id, std::move(code), std::move(message)};
    }
    static PollOutcome cancelled(mirn::actions::InvocationId id, std::string text) {
        return {State::Cancelled, id, {}, std::move(text)};
    }
    friend bool operator==(const PollOutcome&, const PollOutcome&) = default;
};

}  // namespace mirn::toolkit
