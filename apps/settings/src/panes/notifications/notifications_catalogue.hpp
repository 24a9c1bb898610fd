#pragma once

#include "resources/resource_tree.hpp"

namespace settings::panes::notifications {

// The ten delivery settings and one item per listed application (the first 256), each with its
// seven settings. Values are those of the document, else of the preferences.
void notifications_catalogue(mirn::actions::Resource& resource,
                             const actions::CatalogueInputs& inputs);

}  // namespace settings::panes::notifications
