#pragma once

// A pane whose controls change the person's preferences: it tells the action host about itself
// through the "settings.preference:" context of its pane id once one of its controls handled an
// event, or while its page holds an uncommitted change. UI thread only.

#include <optional>
#include <string_view>

#include "panes/kit/pane.hpp"

namespace settings::panes {

class PreferencePane : public Pane {
  public:
    toolkit::EventFlow handle_event(const toolkit::Event& event,
                                    toolkit::EventContext& context) override;
    // The pane's preference context when something changed since the last answer; none else.
    std::optional<mirn::actions::ActionContext> action_context() override;

  protected:
    PreferencePane(std::string_view pane_id, std::string_view title, std::string_view summary)
        : pane_id_(pane_id), title_(title), summary_(summary) {}

  private:
    std::string_view pane_id_;
    std::string_view title_;
    std::string_view summary_;
    bool touched_ = false;
};

}  // namespace settings::panes
