#pragma once

// What Region & Formats offers to automation: one setting choice per format.

#include "actions/resource.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::region_formats {

// Adds the six choices after "open", each reporting the document's current text.
void region_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);

}  // namespace settings::panes::region_formats
