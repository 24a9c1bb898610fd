/*
 * Builds what the Displays section offers to automation. add_catalogue is the one builder:
 * section-wide actions first, then one child item per connected output carrying its switches and
 * choices, then the transaction actions. Every action encodes a DisplayOperation under the same
 * command. displays_resource and displays_catalogue run that builder on a given snapshot or on the
 * last one read. The binding functions rebuild a single action on a bare shell resource
 * (section_shell or output_shell), so that a pane control gets the same spec, under the same id,
 * that the catalogue offers. Choice lists come from the label tables and the snapshot, capped by
 * the kMax constants of the header.
 */
#include "panes/displays/display_catalogue.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "display/display_labels.hpp"
#include "display/display_output.hpp"
#include "panes/displays/display_snapshot_listing.hpp"
#include "payloads/command_of.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/spec_builders.hpp"
#include "settings_store/hardware/mode_match.hpp"
#include "sidebar/section.hpp"

namespace settings::panes::displays {
namespace {

namespace ma = mirn::actions;
namespace op = actions::display;
namespace labels = settings::display;
using actions::DisplayOperation;
using Spec = std::expected<ma::ActionSpec, ma::ActionError>;

// Selects the tag set an action carries; each group gets "device-local" and "display" plus one tag
// of its own.
enum class Group : std::uint8_t { Section, Output, Transaction };

// Transaction breaks out of the switch to the trailing return, so every path returns a list; any
// value outside the three named ones also gets the transaction tags.
std::vector<std::string> tags(Group group) {
    switch (group) {
        case Group::Section:
            return {"device-local", "display", "hardware"};
        case Group::Output:
            return {"device-local", "display", "live-output"};
        case Group::Transaction:
            break;
    }
    return {"device-local", "display", "transaction"};
}

// Every action of the section names this single command; which change is meant travels inside the
// encoded operation, not in the command.
std::string_view command() { return actions::command_of<DisplayOperation>(); }

Spec with_params(std::string_view id, std::string_view label, std::string_view description,
                 ma::ActionParam param, actions::ActionClosure closure, Group group) {
    return actions::effect_param_spec(id, label, description, command(), std::move(param),
                                      std::move(closure), tags(group));
}

// Encodes a fixed operation under the section's command; closures call it at the time the action
// runs, so the operation reflects the arguments of that run.
auto encode(const DisplayOperation& operation) {
    return actions::encode_fixed_operation(operation, command());
}

// The closure reads the boolean argument "value"; a missing value becomes false, so make(false) is
// encoded rather than the action failing.
Spec switch_spec(std::string_view id, std::string_view label, Group group,
                 std::function<DisplayOperation(bool)> make) {
    auto closure = [make = std::move(make)](const ma::ActionArgs& args) {
        return encode(make(args.boolean("value").value_or(false)));
    };
    return with_params(id, label, actions::kSwitchDescription, actions::switch_param(), closure,
                       group);
}

// A missing "choice" argument is passed on to make as an empty label; whether a label is
// acceptable is judged by the display checks, not here.
Spec pick_spec(std::string_view id, std::string_view label, std::vector<std::string> choices,
               Group group, std::function<DisplayOperation(std::string)> make) {
    auto closure = [make = std::move(make)](const ma::ActionArgs& args) {
        return encode(make(args.text("choice").value_or("")));
    };
    return with_params(id, label, actions::kPickDescription,
                       actions::pick_param(std::move(choices)), closure, group);
}

// Copies the label member of each row of a label table, in table order; T needs only a label
// convertible to std::string.
template <std::size_t N, class T>
std::vector<std::string> choice_texts(const std::array<T, N>& rows) {
    std::vector<std::string> texts;
    for (const T& row : rows) texts.emplace_back(row.label);
    return texts;
}

std::vector<std::string> orientation_texts() { return choice_texts(labels::kOrientationLabels); }
std::vector<std::string> scale_texts() { return choice_texts(labels::kScalePresets); }
std::vector<std::string> warmth_texts() { return choice_texts(labels::kWarmthPresets); }

// The first four ids are matched explicitly; any other id falls through to the scale action, which
// is always built with id "scale" whatever was passed. The callers pass only ids of
// kSectionActions or ids they have already checked.
Spec section_spec(std::string_view id) {
    if (id == "auto_brightness") {
        return switch_spec(id, "Set automatic brightness", Group::Section,
                           [](bool on) { return op::SetAutoBrightness{on}; });
    }
    if (id == "night_light") {
        return switch_spec(id, "Set Night Light", Group::Section,
                           [](bool on) { return op::SetNightLight{on}; });
    }
    if (id == "night_light_temperature") {
        return pick_spec(id, "Set Night Light warmth", warmth_texts(), Group::Section,
                         [](std::string text) { return op::SetNightLightTemperature{text}; });
    }
    // Brightness is the one section action with a number argument: "value" under a level
    // parameter, 0.0 when absent.
    if (id == "brightness") {
        auto closure = [](const ma::ActionArgs& args) {
            return encode(op::SetBrightness{args.number("value").value_or(0.0)});
        };
        return with_params(id, "Set brightness", actions::kLevelDescription, actions::level_param(),
                           closure, Group::Section);
    }
    return pick_spec("scale", "Set display scale", scale_texts(), Group::Section,
                     [](std::string text) { return op::SetScale{text}; });
}

// The order in which add_catalogue adds the section actions to the resource.
constexpr std::array<std::string_view, 5> kSectionActions = {
    "auto_brightness", "night_light", "night_light_temperature", "brightness", "scale"};

struct TransactionRow {
    std::string_view id;
    std::string_view label;
    DisplayOperation operation;
};

// Built once on first call and reused. These actions take no argument: each row's operation is
// encoded as it stands.
const std::array<TransactionRow, 4>& transaction_rows() {
    static const std::array<TransactionRow, 4> rows = {{
        {"apply", "Apply staged display changes", op::Apply{}},
        {"confirm", "Keep display changes", op::Confirm{}},
        {"revert", "Revert display changes", op::Revert{}},
        {"discard", "Discard staged display changes", op::Discard{}},
    }};
    return rows;
}

// The ids the output binding functions accept. They must stay in step with the ids
// output_switch_spec and output_choice_spec handle, because those functions do not reject an
// unknown id.
constexpr std::array<std::string_view, 4> kSwitchIds = {"enabled", "primary", "hdr", "vrr"};
constexpr std::array<std::string_view, 6> kChoiceIds = {"scale", "position",  "mirror",
                                                        "mode",  "transform", "color-profile"};

// Each lambda captures the connector by value, so the closure stays usable after the caller's
// string is gone. Any id other than the first three yields the "vrr" action under id "vrr".
Spec output_switch_spec(std::string_view id, const std::string& connector) {
    if (id == "enabled") {
        return switch_spec(id, "Set display enabled", Group::Output, [connector](bool on) {
            return op::SetEnabled{connector, on};
        });
    }
    if (id == "primary") {
        return switch_spec(id, "Set primary display", Group::Output, [connector](bool on) {
            return op::SetPrimary{connector, on};
        });
    }
    if (id == "hdr") {
        return switch_spec(id, "Set HDR", Group::Output, [connector](bool on) {
            return op::SetHdr{connector, on};
        });
    }
    return switch_spec("vrr", "Set variable refresh rate", Group::Output, [connector](bool on) {
        return op::SetVrr{connector, on};
    });
}

// The id must be one of the six row ids; output_item passes only those, and
// display_output_choice_binding checks against kChoiceIds before calling. The rows are rebuilt on
// every call because each lambda captures this call's connector.
Spec output_choice_spec(std::string_view id, const std::string& connector,
                        std::vector<std::string> choices) {
    using Make = std::function<DisplayOperation(std::string)>;
    struct Row {
        std::string_view id;
        std::string_view label;
        Make make;
    };
    const std::array<Row, 6> rows = {{
        {"scale", "Set output scale",
         [connector](std::string t) {
             return op::SetOutputScale{connector, std::move(t)};
         }},
        {"position", "Set output position",
         [connector](std::string t) {
             return op::SetPosition{connector, std::move(t)};
         }},
        {"mirror", "Set output mirroring",
         [connector](std::string t) {
             return op::SetMirror{connector, std::move(t)};
         }},
        {"mode", "Set resolution and refresh rate",
         [connector](std::string t) {
             return op::SetModeLabel{connector, std::move(t)};
         }},
        {"transform", "Set display orientation",
         [connector](std::string t) {
             return op::SetTransformLabel{connector, std::move(t)};
         }},
        {"color-profile", "Set colour profile",
         [connector](std::string t) {
             return op::SetColorProfileLabel{connector, std::move(t)};
         }},
    }};
    const auto row = std::ranges::find(rows, id, &Row::id);
    // The spec takes its id and label from the matched row, so the action's id is the table's
    // string rather than the caller's view.
    return pick_spec(row->id, row->label, std::move(choices), Group::Output, row->make);
}

// Modes are offered in snapshot order, and the list stops at kMaxModeChoices (128) entries.
std::vector<std::string> mode_choices(
    const mirn::settings_store::hardware::OutputDescriptor& output) {
    std::vector<std::string> texts;
    for (const auto& mode : output.modes) {
        if (texts.size() == kMaxModeChoices) break;
        texts.push_back(mode.label());
    }
    return texts;
}

// The system-default label comes first, then at most kMaxProfileChoices (127) profiles, so the
// list holds at most 128 entries. That fits the 128-choice limit of display_output_choice_binding.
// An id with no entry in profile_names is skipped, so the list can be shorter than 1 + count.
std::vector<std::string> profile_choices(
    const mirn::settings_store::hardware::OutputDescriptor& output) {
    std::vector<std::string> texts{std::string(labels::kSystemDefaultProfileLabel)};
    const std::size_t count = std::min(output.profile_ids.size(), kMaxProfileChoices);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& id = output.profile_ids[i];
        if (auto name = output.profile_names.find(id); name != output.profile_names.end()) {
            texts.push_back(labels::color_profile_label(id, name->second));
        }
    }
    return texts;
}

// Falls back to the connector when the output reports no display name.
std::string item_title(const mirn::settings_store::hardware::OutputDescriptor& output) {
    return output.display_name.empty() ? output.connector : output.display_name;
}

// The item's id is the prefix plus the connector, for example "settings.display-output:DP-1", the
// same id output_shell builds. The ten actions are added in the order of the chain below.
ma::Resource output_item(const mirn::settings_store::hardware::OutputDescriptor& output,
                         std::span<const NamedOutput> named) {
    const std::string& c = output.connector;
    ma::Resource item(std::string(kOutputItemPrefix) + c, std::string(kOutputItemKind),
                      item_title(output));
    return std::move(item)
        .with_action(output_switch_spec("enabled", c))
        .with_action(output_choice_spec("scale", c, scale_texts()))
        .with_action(output_choice_spec("position", c, position_choices(c, named)))
        .with_action(output_choice_spec("mirror", c, mirror_choices(c, named)))
        .with_action(output_switch_spec("primary", c))
        .with_action(output_choice_spec("mode", c, mode_choices(output)))
        .with_action(output_choice_spec("transform", c, orientation_texts()))
        .with_action(output_switch_spec("hdr", c))
        .with_action(output_switch_spec("vrr", c))
        .with_action(output_choice_spec("color-profile", c, profile_choices(output)));
}

// The section's resource with id, kind and title but no actions; the bindings add the single
// action they need to it.
ma::Resource section_shell() {
    return ma::Resource(section_resource_id(Section::Displays),
                        std::string(actions::kSectionResourceKind),
                        std::string(section_title(Section::Displays)));
}

// The resource is moved out, and with_action and with_child are chained on rvalues. The result is
// then moved back, so on return the caller's resource holds everything added here.
void add_catalogue(ma::Resource& resource,
                   const mirn::settings_store::hardware::DisplayHardwareSnapshot& snapshot) {
    ma::Resource built = std::move(resource);
    for (std::string_view id : kSectionActions)
        built = std::move(built).with_action(section_spec(id));
    // With no output list in the snapshot, only the section and transaction actions are added.
    if (snapshot.outputs) {
        // One item per connected output, as the page shows them: a connector with nothing
        // plugged in (a server may list a dozen) is no display to set, nor one to place
        // another beside.
        std::vector<const mirn::settings_store::hardware::OutputDescriptor*> outputs;
        for (const auto& output : *snapshot.outputs) {
            // At most kMaxOutputItems (256) connected outputs get an item; any connected output
            // beyond those is left out altogether.
            if (output.connected && outputs.size() < kMaxOutputItems) outputs.push_back(&output);
        }
        // Other outputs are named as the page names them, so that a choice made here reads
        // the same as the one the page offers.
        std::vector<NamedOutput> named;
        // Built from the capped list, so position and mirror choices name only outputs that also
        // have an item.
        for (const auto* output : outputs) {
            named.push_back(
                {output->connector, settings::display::make_display_output(*output).name});
        }
        for (const auto* output : outputs) {
            built = std::move(built).with_child(output_item(*output, named));
        }
    }
    for (const TransactionRow& row : transaction_rows()) {
        auto spec = actions::operation_spec(std::string(row.id), std::string(row.label), command(),
                                            row.operation, tags(Group::Transaction));
        // A row whose spec cannot be formed is left out rather than failing the whole catalogue.
        if (spec) built = std::move(built).with_action(std::move(*spec));
    }
    resource = std::move(built);
}

}  // namespace

// "Automatic" comes first, then Left, Right, Above and Below for each other output in the order
// given. With three outputs, each output gets 1 + 2 × 4 = 9 choices.
std::vector<std::string> position_choices(std::string_view connector,
                                          std::span<const NamedOutput> outputs) {
    std::vector<std::string> texts{std::string(kAutomaticPositionLabel)};
    for (const NamedOutput& other : outputs) {
        if (other.connector == connector) continue;
        for (auto direction :
             {labels::PlacementDirection::Left, labels::PlacementDirection::Right,
              labels::PlacementDirection::Above, labels::PlacementDirection::Below}) {
            texts.push_back(labels::position_label(direction, other.name));
        }
    }
    return texts;
}

std::vector<std::string> mirror_choices(std::string_view connector,
                                        std::span<const NamedOutput> outputs) {
    // Every other output: a pair that shares no mode is refused by the layout check, which says
    // why.
    std::vector<std::string> texts{std::string(labels::kExtendWorkspaceLabel)};
    // The output itself is skipped by connector, so the list holds one entry plus one per other
    // output; for three outputs that is 3.
    for (const NamedOutput& other : outputs) {
        if (other.connector != connector) texts.push_back(labels::mirror_label(other.name));
    }
    return texts;
}

// Starts from the section's open resource and adds the catalogue after it.
ma::Resource displays_resource(
    const mirn::settings_store::hardware::DisplayHardwareSnapshot& snapshot) {
    ma::Resource resource = actions::section_open_resource(Section::Displays);
    add_catalogue(resource, snapshot);
    return resource;
}

namespace {

// Built on the UI thread: the snapshot as last read, never the display server itself.
mirn::settings_store::hardware::DisplayHardwareSnapshot last_read_snapshot() {
    return display_snapshot_listing().current().value_or(
        mirn::settings_store::hardware::DisplayHardwareSnapshot{});
}

}  // namespace

// Uses the snapshot as last read, or an empty snapshot when none has been read, which yields no
// output items.
ma::Resource displays_resource() { return displays_resource(last_read_snapshot()); }

void displays_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    add_catalogue(resource, last_read_snapshot());
}

// Only the two section switches have a boolean binding. The binding is looked up by id on a shell
// that carries just that one action.
std::optional<ma::ActionBinding<bool>> display_switch_binding(std::string_view id) {
    if (id != "auto_brightness" && id != "night_light") return std::nullopt;
    return actions::switch_binding_by_id(section_shell().with_action(section_spec(id)), id);
}

// The converter turns the control's number into the action's arguments; it is shared and
// immutable, held through a shared pointer.
std::optional<ma::ActionBinding<double>> brightness_binding(std::string_view id) {
    if (id != "brightness") return std::nullopt;
    auto convert = std::make_shared<const std::function<ma::ActionArgs(const double&)>>(
        [](const double& value) { return actions::number_value_args(value); });
    return ma::ActionBinding<double>::for_spec(section_shell().with_action(section_spec(id)), id,
                                               std::move(convert));
}

std::optional<ma::ActionBinding<std::string>> night_light_warmth_binding(std::string_view id) {
    if (id != "night_light_temperature") return std::nullopt;
    return ma::ActionBinding<std::string>::for_spec(section_shell().with_action(section_spec(id)),
                                                    id,
                                                    actions::converter(actions::choice_value_args));
}

// Builds the whole resource on each call, so the id can name any argument-free action, such as the
// transaction rows.
std::optional<ma::ActionBinding<ma::Unit>> displays_action_binding(std::string_view id) {
    return ma::ActionBinding<ma::Unit>::unit_for(displays_resource(), id);
}

namespace {

// Same id and kind as output_item builds, but titled with the connector, because no display name
// is at hand here.
ma::Resource output_shell(std::string_view connector) {
    return ma::Resource(std::string(kOutputItemPrefix).append(connector),
                        std::string(kOutputItemKind), std::string(connector));
}

}  // namespace

std::optional<ma::ActionBinding<bool>> display_output_switch_binding(std::string_view id,
                                                                     std::string_view connector) {
    // Checking against kSwitchIds keeps an unknown id from silently becoming the vrr action.
    if (std::ranges::find(kSwitchIds, id) == kSwitchIds.end()) return std::nullopt;
    return actions::switch_binding_by_id(
        output_shell(connector).with_action(output_switch_spec(id, std::string(connector))), id);
}

std::optional<ma::ActionBinding<std::string>> display_output_choice_binding(
    std::string_view id, std::string_view connector, std::vector<std::string> choices) {
    // The 128 cap equals the longest list the catalogue builds: 128 modes, or the default plus 127
    // profiles.
    if (choices.empty() || choices.size() > kMaxModeChoices) return std::nullopt;
    // Checked before output_choice_spec, which relies on the id being one of its rows.
    if (std::ranges::find(kChoiceIds, id) == kChoiceIds.end()) return std::nullopt;
    ma::Resource resource = output_shell(connector).with_action(
        output_choice_spec(id, std::string(connector), std::move(choices)));
    return ma::ActionBinding<std::string>::for_spec(resource, id,
                                                    actions::converter(actions::choice_value_args));
}

}  // namespace settings::panes::displays
