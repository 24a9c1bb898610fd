#pragma once

// A pane whose page holds the person's preferences: once the person changed something there,
// it names itself to the action host as "settings.preference:" followed by its id. A pane that
// includes this links settings_resources. UI thread only.

#include <optional>
#include <string_view>
#include <utility>

#include "panes/kit/pane.hpp"
#include "resources/resource_tree.hpp"
#include "sidebar/section.hpp"

namespace settings::panes {

class PreferencePane : public Pane {
  public:
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override {
        const mirn::toolkit::EventFlow flow = Pane::handle_event(event, context);
        if (flow == mirn::toolkit::EventFlow::Consumed) changed_ = true;
        return flow;
    }

    // Reports a change once: the person's since the last answer, or one the page reports.
    std::optional<mirn::actions::ActionContext> action_context() override {
        const bool changed = std::exchange(changed_, false);
        const bool page_changed = Pane::action_context().has_value();
        return actions::preference_pane_context(changed || page_changed, page_.id, page_.title,
                                                page_.summary);
    }

  protected:
    // The id, title and summary are those of the section's preference page.
    explicit PreferencePane(Section section)
        : page_(section_preference(section).value_or(SectionPreference{})) {}

  private:
    SectionPreference page_;
    bool changed_ = false;
};

}  // namespace settings::panes
