#pragma once

// The theme the whole window is drawn with: the one the person chose on Appearance, read from
// the preferences, or the preview of the section shown while it answers one.

#include <memory>

#include "toolkit/widget.hpp"
#include "ui/theme/theme.hpp"

namespace settings {

// The theme of the saved appearance preferences (the dark theme when none are saved).
std::shared_ptr<const mirn::ui::theme::Theme> saved_window_theme();

// The theme a widget of the section's content previews for the window, looking only as deep as
// the section's pane; none when no widget there answers one.
std::shared_ptr<const mirn::toolkit::Theme> content_preview(const mirn::toolkit::Widget& content);

}  // namespace settings
