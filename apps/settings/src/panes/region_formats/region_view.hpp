#pragma once

// The Region & Formats page: the six format lists, the preview and the note on shared use.

#include <optional>
#include <string>

#include "collab/document.hpp"
#include "preferences/personal_prefs.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::region_formats {

// Below this width each label stands above its list.
inline constexpr double kRegionNarrowWidth = 356.0;

// The page for `locale`; the lists keep their picks under their edit keys in `document`.
// `narrow` puts each label above its list.
WidgetBox region_view(const Locale& locale, mirn::collab::Document& document, bool narrow);

}  // namespace settings::panes::region_formats
