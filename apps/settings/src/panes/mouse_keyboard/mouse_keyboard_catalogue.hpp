#pragma once

// What Mouse & Keyboard offers to automation: the pointer and keyboard operations, the two
// text-assistance toggles, the active source and the add picker, and one item per active input
// source with the moves and the removal its position allows. Also the bindings the page's
// controls are made with.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "collab/document.hpp"
#include "input/keyboard_layouts.hpp"
#include "preferences/preferences.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::mouse_keyboard {

inline constexpr std::string_view kInputSourceKind = "settings.input-source";
inline constexpr std::size_t kMaxInputSourceItems = 256;

// The active sources named by the input preferences: `keyboard_layouts`, or the single
// `keyboard_layout` when that list is empty.
std::vector<std::string> active_input_sources(const InputPrefs& input);

// The label of a source: its catalogue entry's, or the code itself when the catalogue has none.
std::string source_label(std::span<const input::KeyboardLayoutEntry> catalogue,
                         std::string_view code);

// Adds the section's actions and items after "open", over a catalogue read once by the caller.
void add_mouse_keyboard_actions(mirn::actions::Resource& resource,
                                const mirn::collab::Document& document, const Preferences& prefs,
                                std::span<const input::KeyboardLayoutEntry> catalogue);

// The pane table's catalogue: add_mouse_keyboard_actions over the layout catalogue read afresh.
void mouse_keyboard_catalogue(mirn::actions::Resource& resource,
                              const actions::CatalogueInputs& inputs);

// The section's resource, "open" first, built over the given document, preferences and
// catalogue.
mirn::actions::Resource mouse_keyboard_resource(
    const mirn::collab::Document& document, const Preferences& prefs,
    std::span<const input::KeyboardLayoutEntry> catalogue);

// The action of that id in `resource` bound for a switch ({"value": b}), a slider
// ({"value": n}) or a list ({"choice": s}, or "label" for the add picker); none when the
// resource does not publish it.
std::optional<mirn::actions::ActionBinding<bool>> mouse_keyboard_switch_binding(
    const mirn::actions::Resource& resource, std::string_view action_id);
std::optional<mirn::actions::ActionBinding<double>> mouse_keyboard_number_binding(
    const mirn::actions::Resource& resource, std::string_view action_id);
std::optional<mirn::actions::ActionBinding<std::string>> mouse_keyboard_text_binding(
    const mirn::actions::Resource& resource, std::string_view action_id);
// The action of that id on the item of one source, bound without arguments.
std::optional<mirn::actions::ActionBinding<mirn::actions::Unit>> keyboard_source_action_binding(
    const mirn::actions::Resource& resource, std::string_view source, std::string_view action_id);

}  // namespace settings::panes::mouse_keyboard
