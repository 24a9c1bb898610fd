/*
 * Builds the host's outcomes and turns them into JSON. Each factory fills the fields in the order
 * state, invocation, code, message, output. Only failed outcomes carry a code. Failed and
 * cancelled ones carry a message. Completed ones carry output. Action-model errors are mapped to
 * codes from the vocabulary.
 */
#include "ui/host/outcome.hpp"

#include <utility>

#include "json/json.hpp"
#include "json/writer.hpp"
#include "ui/host/invocation_id.hpp"
#include "ui/host/json_fields.hpp"
#include "ui/host/vocabulary.hpp"

namespace mirn::ui::host {
namespace {

// Maps each action error kind to the code callers see.
std::string_view error_code(actions::ActionErrorKind kind) {
    switch (kind) {
        case actions::ActionErrorKind::InvalidArguments:
            return code::kInvalidArguments;
        case actions::ActionErrorKind::ActionNotExported:
            return code::kActionNotExported;
        case actions::ActionErrorKind::UnknownAction:
            return code::kUnknownAction;
        case actions::ActionErrorKind::OperationMismatch:
            return code::kOperationMismatch;
        case actions::ActionErrorKind::Rejected:
            return code::kRejected;
        case actions::ActionErrorKind::Transport:
            return code::kTransport;
        case actions::ActionErrorKind::Internal:
            return code::kInternal;
    }
    // Reached only for a value outside the enumerators, which is reported as internal.
    return code::kInternal;
}

}  // namespace

Outcome Outcome::completed(const actions::InvocationId& id, json::Value output) {
    return {OutcomeState::Completed, id, std::nullopt, std::nullopt, std::move(output)};
}

Outcome Outcome::pending(const actions::InvocationId& id) {
    return {OutcomeState::Pending, id, std::nullopt, std::nullopt, {}};
}

Outcome Outcome::failed(const actions::InvocationId& id, std::string_view code,
                        std::string message) {
    return {OutcomeState::Failed, id, std::string(code), std::move(message), {}};
}

Outcome Outcome::cancelled(const actions::InvocationId& id, std::string message) {
    return {OutcomeState::Cancelled, id, std::nullopt, std::move(message), {}};
}

Outcome Outcome::not_handled(const actions::InvocationId& id) {
    return {OutcomeState::NotHandled, id, std::nullopt, std::nullopt, {}};
}

Outcome Outcome::from_error(const actions::InvocationId& id, const actions::ActionError& error) {
    // The error's kind becomes the code and its text the message.
    return failed(id, error_code(error.kind), error.text());
}

std::string_view state_text(OutcomeState state) {
    switch (state) {
        case OutcomeState::Completed:
            return kStateCompleted;
        case OutcomeState::Pending:
            return kStatePending;
        case OutcomeState::Failed:
            return kStateFailed;
        case OutcomeState::Cancelled:
            return kStateCancelled;
        case OutcomeState::NotHandled:
            return kStateNotHandled;
    }
    // A value outside the enumerators reads as failed.
    return kStateFailed;
}

std::string outcome_json(const Outcome& outcome) {
    json::Writer out;
    out.begin_object();
    // All five keys are written every time, in a fixed order, with null for absent ones.
    out.key("state");
    out.string(state_text(outcome.state));
    out.key("invocation");
    out.string(invocation_hex(outcome.invocation));
    write_optional_text(out, "code", outcome.code);
    write_optional_text(out, "message", outcome.message);
    out.key("output");
    json::Codec<json::Value>::write(out, outcome.output);
    out.end_object();
    return std::move(out).text();
}

json::Value result_output(const actions::ResultRecord& record) {
    // A record with no outputs and no value gives null rather than an empty object.
    if (record.outputs.empty() && !record.value) return {};
    json::Value::Array outputs;
    outputs.reserve(record.outputs.size());
    for (const actions::OutputEntry& entry : record.outputs) {
        auto parsed = json::read<json::Value>(entry.json);
        // An entry whose text does not parse as JSON, such as `abc`, is carried as the string
        // "abc".
        json::Value value = parsed ? std::move(*parsed) : json::Value(entry.json);
        outputs.emplace_back(
            json::Value::Object{{"name", json::Value(entry.name)}, {"value", std::move(value)}});
    }
    // A record without a value still gets the "value" key, written as null.
    json::Value value = record.value ? json::Value(*record.value) : json::Value();
    return json::Value::Object{{"outputs", std::move(outputs)}, {"value", std::move(value)}};
}

}  // namespace mirn::ui::host
