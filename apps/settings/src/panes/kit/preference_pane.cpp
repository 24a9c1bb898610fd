/*
 * Marks the pane changed when it consumes an event, and reports that change, or its child's
 * uncommitted one, once in its action context.
 */
#include "panes/kit/preference_pane.hpp"

#include <utility>

#include "actions/resource_tree.hpp"

namespace settings::panes {

toolkit::EventFlow PreferencePane::handle_event(const toolkit::Event& event,
                                                toolkit::EventContext& context) {
    const toolkit::EventFlow flow = Pane::handle_event(event, context);
    if (flow == toolkit::EventFlow::Consumed) touched_ = true;
    return flow;
}

std::optional<mirn::actions::ActionContext> PreferencePane::action_context() {
    // The exchange clears the flag, so a consumed event is reported only once; when the flag was
    // set, the child is not asked.
    const bool changed =
        std::exchange(touched_, false) || (child() != nullptr && child()->needs_commit());
    return actions::preference_pane_context(changed, pane_id_, title_, summary_);
}

}  // namespace settings::panes
