#pragma once

#include <optional>
#include <string>

#include "actions/action_context.hpp"

namespace mirn::actions {

// The record of one dispatch that ran; a host keeps the latest one.
struct DispatchReceipt {
    std::string action;    // the typed action's debug text
    std::string actor_id;  // lower-case hex of the actor's bytes
    std::optional<ActionContext> context;

    friend bool operator==(const DispatchReceipt&, const DispatchReceipt&) = default;
};

}  // namespace mirn::actions
