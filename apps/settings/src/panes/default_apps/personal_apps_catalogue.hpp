#pragma once

#include "resources/resource_tree.hpp"

namespace settings::panes::default_apps {

// One item per kind of file or link an installed application opens (of the first 256 kinds),
// each with "set-handler" offering the page's option labels.
void personal_apps_catalogue(mirn::actions::Resource& resource,
                             const actions::CatalogueInputs& inputs);

}  // namespace settings::panes::default_apps
