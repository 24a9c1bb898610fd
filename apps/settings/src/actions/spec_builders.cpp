/*
 * Helpers for building action specs: the encoded action that opens a pane, a spec whose handler
 * ignores its arguments and always returns one fixed encoded action, and the contract shared by
 * operation actions.
 */
#include "actions/spec_builders.hpp"

#include <memory>
#include <utility>

#include "json/writer.hpp"

namespace settings::actions {

namespace ma = mirn::actions;

ma::EncodedAction encode_open_pane(std::string_view section_id) {
    std::string payload;
    // The section id is written as a JSON string, quotes and escapes included, and that string is
    // the whole payload.
    mirn::json::append_quoted(payload, section_id);
    return ma::EncodedAction{std::string(open_pane_command), std::move(payload)};
}

ma::ActionSpec fixed_action_spec(std::string id, std::string label, ma::OperationKind kind,
                                 ma::EncodedAction encoded) {
    // The operation name is copied before `encoded` is moved into the lambda. Each call of the
    // handler returns a copy of that captured action.
    std::string operation = encoded.operation;
    auto handler = std::make_shared<const ma::ActionHandler>(
        [encoded = std::move(encoded)](const ma::ActionArgs&)
            -> std::expected<ma::EncodedAction, ma::ActionError> { return encoded; });
    return ma::ActionSpec(std::move(id), std::move(label), std::string(), {}, kind,
                          std::move(operation), std::move(handler));
}

ma::ActionContract operation_contract(std::vector<std::string> tags) {
    ma::ActionContract contract;
    contract.tags = std::move(tags);
    contract.output_schema = R"({"type":"string"})";
    contract.effect = ma::effect_profile_for(ma::OperationKind::Effect);
    contract.first_marks = {0, 2};
    contract.second_marks = {1, 3};
    return contract;
}

}  // namespace settings::actions
