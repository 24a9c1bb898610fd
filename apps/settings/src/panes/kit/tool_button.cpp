/*
 * The button's handler opens the tool and publishes a press one count higher, with the failure
 * reason when the tool did not open. At sync the pane compares that count with the last one it
 * answered, then sets or clears the answer and marks its state changed. The view rebuilds the
 * button through make_ and shows the answer beneath it.
 */
#include "panes/kit/tool_button.hpp"

#include <utility>

#include "view_builders/view_builders.hpp"

namespace settings::panes {

ToolButton::ToolButton(MakeButton make, mirn::os_actions::tool_intent::ToolIntent intent)
    : make_(std::move(make)), intent_(std::move(intent)) {}

void ToolButton::sync_state(mirn::toolkit::SyncContext&) {
    Press press = press_.get();
    // An equal count means no press since the last sync, so the answer and state stay as they are.
    if (press.count == answered_) return;
    answered_ = press.count;
    if (press.failure) {
        answer_.set(std::move(*press.failure));
    } else {
        answer_.clear();
    }
    state_changed();
}

mirn::toolkit::WidgetBox ToolButton::view() const {
    std::unique_ptr<mirn::ui::controls::Button> button = make_();
    button->on_invoke([intent = intent_, press = press_] {
        auto opened = mirn::os_actions::tool_intent::open_tool(intent);
        // The count is read when the press happens: a press over count 3 publishes 4, which the
        // next sync sees as unanswered.
        press.publish({press.get().count + 1,
                       opened ? std::nullopt : std::optional(std::string(opened.error().text()))});
    });
    WidgetList parts;
    parts.push_back(std::move(button));
    if (answer_.text()) parts.push_back(answer_text(*answer_.text(), answer_.take_fresh()));
    return column_with_spacing(std::move(parts), kBlockSpacing);
}

std::unique_ptr<mirn::ui::controls::Button> fixed_size_button(std::string id, std::string label,
                                                              double width, double height) {
    auto button = std::make_unique<mirn::ui::controls::Button>(std::move(id), std::move(label));
    auto& style = button->style();
    style.width = mirn::ui::layout::Dimension::points(width);
    // Minimum and maximum equal the size in both directions, so layout can neither stretch nor
    // shrink the button.
    style.min_width = style.width;
    style.max_width = style.width;
    style.height = mirn::ui::layout::Dimension::points(height);
    style.min_height = style.height;
    style.max_height = style.height;
    return button;
}

}  // namespace settings::panes
