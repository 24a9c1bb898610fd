#include "panes/permissions/privacy_tool_button.hpp"

#include <string>

#include "os_actions/tool_intent.hpp"

namespace settings::panes::permissions {
namespace {

constexpr std::uint8_t kAccessView = 2;

}  // namespace

std::unique_ptr<mirn::ui::controls::Button> privacy_tool_button() {
    auto button = std::make_unique<mirn::ui::controls::Button>(std::string(kToolButtonId),
                                                               std::string(kToolButtonLabel));
    auto& style = button->style();
    style.width = mirn::ui::layout::Dimension::points(kToolButtonWidth);
    style.min_width = style.width;
    style.max_width = style.width;
    style.height = mirn::ui::layout::Dimension::points(kToolButtonHeight);
    style.min_height = style.height;
    style.max_height = style.height;
    button->on_invoke([] {
        (void)mirn::os_actions::tool_intent::open_tool(
            mirn::os_actions::tool_intent::WorkspaceTool{kAccessView});
    });
    return button;
}

}  // namespace settings::panes::permissions
