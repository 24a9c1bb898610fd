#pragma once

// What the Appearance section offers to automation: the theme, the two comfort toggles and the
// two sizes, each a setting action on the pane's keys, labelled from the current values.

#include "actions/resource.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::appearance {

// The pane table's catalogue: "theme", "high_contrast", "reduce_motion", "text_size" and
// "ui_scale" in that order.
void appearance_catalogue(mirn::actions::Resource& resource,
                          const actions::CatalogueInputs& inputs);

}  // namespace settings::panes::appearance
