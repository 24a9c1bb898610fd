#pragma once

// The Agent Models page: privacy, accelerator, recommendation, the installed models and the
// providers, built from the pane's state alone. UI thread only.

#include <memory>
#include <optional>
#include <string>

#include "collab/document.hpp"
#include "panes/agent_models/agent_models_state.hpp"
#include "panes/agent_models/provider_actions.hpp"
#include "panes/agent_models/provider_buffers.hpp"
#include "panes/agent_models/provider_reading.hpp"
#include "toolkit/local_state.hpp"
#include "toolkit/widget.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::agent_models {

struct ViewInputs {
    const AgentModelsState& state;
    mirn::collab::Document& document;
    const ProviderStore& store;
    const std::shared_ptr<ProviderBuffers>& buffers;
    ProvidersShown providers;
    // The removal question asked is not on the page yet: it is brought into view.
    bool new_question = false;
    // The message under a model's buttons is not on the page yet: it is brought into view.
    bool new_answer = false;
    // Kept by the pane: a page built anew places the models and the providers where the last
    // one had them. None: measured afresh.
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> model_heights = nullptr;
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> provider_heights = nullptr;
};

mirn::toolkit::WidgetBox agent_models_view(const ViewInputs& inputs);

// The card "Hosted and compatible providers".
mirn::toolkit::WidgetBox hosted_providers_card(const ViewInputs& inputs);

}  // namespace settings::panes::agent_models
