/*
 * Builds the page's button for the workspace tool. It is a ToolButton given a factory for the
 * fixed-size button with the header's id, label and size, together with a WorkspaceTool intent
 * carrying kAccessView.
 */
#include "panes/permissions/privacy_tool_button.hpp"

#include <string>

#include "os_actions/tool_intent.hpp"
#include "panes/kit/tool_button.hpp"

namespace settings::panes::permissions {
namespace {

constexpr std::uint8_t kAccessView = 2;

}  // namespace

mirn::toolkit::WidgetBox privacy_tool_button() {
    return std::make_unique<ToolButton>(
        [] {
            return fixed_size_button(std::string(kToolButtonId), std::string(kToolButtonLabel),
                                     kToolButtonWidth, kToolButtonHeight);
        },
        mirn::os_actions::tool_intent::WorkspaceTool{kAccessView});
}

}  // namespace settings::panes::permissions
