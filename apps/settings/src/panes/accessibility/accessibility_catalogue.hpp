#pragma once

// What the Accessibility section offers to automation: its switches and choices as setting
// actions on the pane's keys, and the bindings of the page's controls to them. The on-screen
// keyboard and the screen reader are offered only while installed.

#include <optional>
#include <string_view>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "collab/document.hpp"
#include "panes/accessibility/assistive_components.hpp"
#include "preferences/preferences.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::accessibility {

// Adds, after "open": the nine switches, "on-screen-keyboard" and "screen-reader" while
// installed, the six choices, then "speech-rate" and "speech-voice" while a speech engine is.
// A choice's current value is the document's text at its key, else the stored value's label.
void add_accessibility_actions(mirn::actions::Resource& resource,
                               const mirn::collab::Document& document, const Preferences& prefs,
                               const AssistiveComponents& components);

// The pane table's catalogue, testing the components afresh.
void accessibility_catalogue(mirn::actions::Resource& resource,
                             const actions::CatalogueInputs& inputs);

// The section's resource, "open" first.
mirn::actions::Resource accessibility_resource(const mirn::collab::Document& document,
                                               const Preferences& prefs,
                                               const AssistiveComponents& components);

// The bindings of a resource built over an empty document and the default preferences; none
// when it has no such action.
std::optional<mirn::actions::ActionBinding<bool>> accessibility_switch_binding(
    std::string_view action_id);
std::optional<mirn::actions::ActionBinding<std::string>> accessibility_choice_binding(
    std::string_view action_id);

}  // namespace settings::panes::accessibility
