#pragma once

// What the Displays section offers to automation: brightness, automatic brightness, Night Light
// and its warmth and the desktop scale; one item per output of the display snapshot with its
// ten per-output actions; then apply, keep and revert of the staged layout. Every action
// becomes a "settings.display-operation" that the executor checks and hands to the Displays
// pane. Also the bindings through which the pane's controls reach these actions. No widgets.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "resources/resource_tree.hpp"
#include "settings_store/hardware/display_snapshot.hpp"

namespace settings::panes::displays {

inline constexpr std::string_view kOutputItemPrefix = "settings.display-output:";
inline constexpr std::string_view kOutputItemKind = "settings.display-output";
inline constexpr std::size_t kMaxOutputItems = 256;
inline constexpr std::size_t kMaxModeChoices = 128;
inline constexpr std::size_t kMaxProfileChoices = 127;
inline constexpr std::string_view kAutomaticPositionLabel = "Automatic";

// The section resource built on `snapshot` (a snapshot without outputs gives no items).
mirn::actions::Resource displays_resource(
    const mirn::settings_store::hardware::DisplayHardwareSnapshot& snapshot);
// The same on the snapshot as last read (display_snapshot_listing), never loading it.
mirn::actions::Resource displays_resource();

// The section's catalogue for the pane table: everything after "open".
void displays_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);

// The "position" choices of an output: "Automatic", then the four directions for every other
// output by its name. `others` are the (connector, name) pairs of every output.
struct NamedOutput {
    std::string connector;
    std::string name;
};
std::vector<std::string> position_choices(std::string_view connector,
                                          std::span<const NamedOutput> outputs);
// "Extend workspace", then "Mirror <name>" for every other output.
std::vector<std::string> mirror_choices(std::string_view connector,
                                        std::span<const NamedOutput> outputs);

// The bindings of the pane's controls; none when the action cannot be formed.
std::optional<mirn::actions::ActionBinding<bool>> display_switch_binding(std::string_view id);
std::optional<mirn::actions::ActionBinding<double>> brightness_binding(std::string_view id);
std::optional<mirn::actions::ActionBinding<std::string>> night_light_warmth_binding(
    std::string_view id);
std::optional<mirn::actions::ActionBinding<mirn::actions::Unit>> displays_action_binding(
    std::string_view id);
std::optional<mirn::actions::ActionBinding<bool>> display_output_switch_binding(
    std::string_view id, std::string_view connector);
// None for an empty list, more than 128 choices, or an id that is not a choice action.
std::optional<mirn::actions::ActionBinding<std::string>> display_output_choice_binding(
    std::string_view id, std::string_view connector, std::vector<std::string> choices);

}  // namespace settings::panes::displays
