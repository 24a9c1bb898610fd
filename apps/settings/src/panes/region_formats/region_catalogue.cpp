/*
 * Adds one setting-choice action per format to the automation resource, in kRegionFields order,
 * each offering that field's labels as its choices.
 */
#include "panes/region_formats/region_catalogue.hpp"

#include <string>
#include <utility>
#include <vector>

#include "panes/region_formats/region_formats.hpp"
#include "resources/setting_specs.hpp"

namespace settings::panes::region_formats {

void region_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs) {
    for (const RegionFieldInfo& info : kRegionFields) {
        const auto labels = region_labels(info.field);
        std::vector<std::string> choices(labels.begin(), labels.end());
        // Each action's current text is read from the document's setting key, or is the field's
        // fallback while that key holds none.
        resource = std::move(resource).with_action(actions::setting_choice_spec(
            std::string(info.action_id), std::string(info.action_label),
            std::string(info.setting_key), std::string(info.action_label), std::move(choices),
            actions::current_setting_text(inputs.document, info.setting_key, info.fallback)));
    }
}

}  // namespace settings::panes::region_formats
