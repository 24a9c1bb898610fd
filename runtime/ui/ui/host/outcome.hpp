#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/action_error.hpp"
#include "actions/invocation.hpp"
#include "json/value.hpp"

namespace mirn::ui::host {

enum class OutcomeState : std::uint8_t { Completed, Pending, Failed, Cancelled, NotHandled };

// The answer to one invocation, as callers of the host see it.
struct Outcome {
    OutcomeState state = OutcomeState::NotHandled;
    actions::InvocationId invocation;
    std::optional<std::string> code;
    std::optional<std::string> message;
    json::Value output;

    static Outcome completed(const actions::InvocationId& id, json::Value output = {});
    static Outcome pending(const actions::InvocationId& id);
    static Outcome failed(const actions::InvocationId& id, std::string_view code,
                          std::string message);
    static Outcome cancelled(const actions::InvocationId& id, std::string message);
    static Outcome not_handled(const actions::InvocationId& id);
    // A failed outcome carrying an action-model error: its kind as the code, its text.
    static Outcome from_error(const actions::InvocationId& id, const actions::ActionError& error);

    bool is_final() const { return state != OutcomeState::Pending; }
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::string_view state_text(OutcomeState state);

// {"state":"failed","invocation":"<32 hex>","code":"...","message":"...","output":null};
// absent members are null.
std::string outcome_json(const Outcome& outcome);

// What a finished operation produced, as the outcome's output:
// {"outputs":[{"name":"...","value":<its JSON>}],"value":"..."}; an output whose text is not
// JSON is carried as a string. The empty record is null.
json::Value result_output(const actions::ResultRecord& record);

}  // namespace mirn::ui::host
