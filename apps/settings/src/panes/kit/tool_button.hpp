#pragma once

// A button that opens a specialist tool, with the reason under it when the tool did not open
// ("Disks is not installed"), so that a press never goes unanswered. Each press that fails brings
// its reason into view, however far down the page the button is; the reason stays until the
// next press. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "os_actions/tool_intent.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/press_answer.hpp"
#include "toolkit/local_state.hpp"
#include "ui/controls/button.hpp"

namespace settings::panes {

class ToolButton final : public Pane {
  public:
    // Makes the button (its id, label and size) at every build of the page.
    using MakeButton = std::function<std::unique_ptr<mirn::ui::controls::Button>()>;

    ToolButton(MakeButton make, mirn::os_actions::tool_intent::ToolIntent intent);

    std::string_view type_name() const override { return "settings::panes::ToolButton"; }
    std::string_view widget_name() const override { return "ToolButton"; }

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    // The latest press, and why it did not open the tool when it did not.
    struct Press {
        std::uint64_t count = 0;
        std::optional<std::string> failure;
    };

    MakeButton make_;
    mirn::os_actions::tool_intent::ToolIntent intent_;
    // Written by the button's handler.
    mirn::toolkit::LocalState<Press> press_ = mirn::toolkit::LocalState<Press>::create({});
    std::uint64_t answered_ = 0;  // the count of the press the page answers
    PressAnswer answer_;
};

// A button of exactly `width` by `height` points, as the tool buttons are.
std::unique_ptr<mirn::ui::controls::Button> fixed_size_button(std::string id, std::string label,
                                                              double width, double height);

}  // namespace settings::panes
