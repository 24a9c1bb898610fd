#pragma once

// A pane whose page holds the person's preferences: once the person changed something there,
// it names itself to the action host as "settings.preference:" followed by its id. A pane that
// includes this links settings_resources. UI thread only.

#include <optional>
#include <string_view>
#include <utility>

#include "actions/resource_tree.hpp"
#include "panes/kit/pane.hpp"

namespace settings::panes {

class PreferencePane : public Pane {
  public:
    toolkit::EventFlow handle_event(const toolkit::Event& event,
                                    toolkit::EventContext& context) override {
        const toolkit::EventFlow flow = Pane::handle_event(event, context);
        if (flow == toolkit::EventFlow::Consumed) changed_ = true;
        return flow;
    }

    // Reports a change once: the person's since the last answer, or one the page reports.
    std::optional<mirn::actions::ActionContext> action_context() override {
        const bool changed = std::exchange(changed_, false);
        const bool page_changed = Pane::action_context().has_value();
        return actions::preference_pane_context(changed || page_changed, id_, title_, summary_);
    }

  protected:
    PreferencePane(std::string_view id, std::string_view title, std::string_view summary)
        : id_(id), title_(title), summary_(summary) {}

  private:
    std::string_view id_;
    std::string_view title_;
    std::string_view summary_;
    bool changed_ = false;
};

}  // namespace settings::panes
