/*
 * Builds the automation actions of the Network section. It adds a Wi-Fi power switch with a
 * boolean parameter, then ten fixed actions from a table, each encoding one NetworkOperation under
 * the network-operation command. network_resource starts from the section's open resource and adds
 * them; network_switch_binding builds such a resource on each call to find a switch binding by
 * action id.
 */
#include "panes/network/network_catalogue.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "payloads/operation_commands.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/spec_builders.hpp"

namespace settings::panes::network {
namespace {

namespace ma = mirn::actions;
namespace op = actions::network;
using actions::NetworkOperation;

constexpr std::string_view kCommand = actions::command::kNetworkOperation;

struct FixedAction {
    std::string_view id;
    std::string_view label;
    NetworkOperation operation;
};

const std::array<FixedAction, 10>& fixed_actions() {
    static const std::array<FixedAction, 10> table = {{
        {"refresh", "Refresh network list", op::Refresh{}},
        {"run-diagnostics", "Run network diagnostics", op::RunDiagnostics{}},
        {"enable-wired", "Enable wired networking", op::SetWiredEnabled{true}},
        {"disable-wired", "Disable wired networking", op::SetWiredEnabled{false}},
        {"enable-airplane-mode", "Enable airplane mode", op::SetAirplaneMode{true}},
        {"disable-airplane-mode", "Disable airplane mode", op::SetAirplaneMode{false}},
        {"enable-hotspot", "Enable hotspot", op::SetHotspot{true}},
        {"disable-hotspot", "Disable hotspot", op::SetHotspot{false}},
        {"enable-mobile-broadband", "Enable mobile broadband", op::SetMobileBroadband{true}},
        {"disable-mobile-broadband", "Disable mobile broadband", op::SetMobileBroadband{false}},
    }};
    return table;
}

std::expected<ma::ActionSpec, ma::ActionError> wifi_switch() {
    auto closure = [](const ma::ActionArgs& args) {
        // A call with no "value" argument turns Wi-Fi off.
        const NetworkOperation operation = op::SetWifiEnabled{args.boolean("value").value_or(false)};
        return actions::encode_fixed_operation(operation, kCommand);
    };
    return actions::effect_param_spec(kWifiAction, "Set Wi-Fi power", actions::kSwitchDescription,
                                      kCommand, actions::switch_param(), closure,
                                      {"device-local", "network", "hardware"});
}

}  // namespace

void add_network_catalogue(ma::Resource& resource) {
    // The resource is moved through each with_action and assigned back at the end, so the caller's
    // resource holds every action added.
    ma::Resource built = std::move(resource).with_action(wifi_switch());
    for (const FixedAction& action : fixed_actions()) {
        auto spec = actions::operation_spec(std::string(action.id), std::string(action.label),
                                            kCommand, action.operation, {"device-local", "network"});
        // A table entry whose spec does not build is left out, while the rest are still added in
        // table order.
        if (spec) built = std::move(built).with_action(std::move(*spec));
    }
    resource = std::move(built);
}

void network_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    add_network_catalogue(resource);
}

ma::Resource network_resource() {
    ma::Resource resource = actions::section_open_resource(Section::Network);
    add_network_catalogue(resource);
    return resource;
}

// A whole section resource is built on every call.
std::optional<ma::ActionBinding<bool>> network_switch_binding(std::string_view action_id) {
    return actions::switch_binding_by_id(network_resource(), action_id);
}

}  // namespace settings::panes::network
