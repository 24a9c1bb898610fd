#pragma once

#include <optional>
#include <string>

#include "panes/agent_models/local_model_records.hpp"

namespace settings::panes::agent_models {

// What the Agent Models page shows of the local models.
struct AgentModelsState {
    LocalModelSnapshot snapshot;
    // The model manager has answered (or failed to) at least once.
    bool answered = false;
    bool service_available = false;
    // The model whose licence confirmation is shown.
    std::optional<std::string> pending_install;
    // The model whose removal awaits its second press.
    std::optional<std::string> pending_remove;
    // The hosted provider whose removal (with its key) awaits confirmation.
    std::optional<std::string> pending_provider_removal;
    // About the local models, shown with them.
    std::optional<std::string> message;
    // The model whose button the message answers: it is said under that model's buttons, so
    // that nothing above them grows and moves the buttons the person may press again. An answer
    // to automation, which pressed nothing, or about no listed model, is said at the top.
    std::optional<std::string> message_at;
    // About the hosted providers and their keys, whether or not the model manager is there.
    std::optional<std::string> provider_message;
    // The card's button whose save `provider_message` answers: the pane base says it under that
    // button. None: it answers a change of the providers themselves (added, removed, set from a
    // script), and heads the providers card.
    std::optional<std::string> provider_message_control;

    bool operator==(const AgentModelsState&) const = default;
};

}  // namespace settings::panes::agent_models
