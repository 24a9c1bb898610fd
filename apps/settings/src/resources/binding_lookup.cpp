/*
 * Finds what a pane's controls bind to in a section resource. Switch and choice actions are bound
 * by id with a converter that turns the control's value into action arguments. Item resources are
 * matched by their id prefix.
 */
#include "resources/binding_lookup.hpp"

#include <functional>
#include <memory>
#include <utility>

#include "resources/spec_builders.hpp"

namespace settings::actions {

namespace ma = mirn::actions;

namespace {

// True only when `id` is exactly `prefix` followed by `item_id`. The length check rejects a longer
// id that merely starts and ends with them, e.g. "settings.input-source:xus" for item "us".
bool is_item(std::string_view id, std::string_view prefix, std::string_view item_id) {
    return id.size() == prefix.size() + item_id.size() && id.starts_with(prefix) &&
           id.ends_with(item_id);
}

}  // namespace

std::optional<ma::ActionBinding<bool>> switch_binding_by_id(const ma::Resource& resource,
                                                            std::string_view action_id) {
    // The switch's converter is built here as a shared const function, while the choice binding
    // gets its converter from the `converter` helper.
    auto convert = std::make_shared<const std::function<ma::ActionArgs(const bool&)>>(
        [](const bool& value) { return bool_value_args(value); });
    return ma::ActionBinding<bool>::for_spec(resource, action_id, std::move(convert));
}

std::optional<ma::ActionBinding<std::string>> choice_binding_by_id(const ma::Resource& resource,
                                                                   std::string_view action_id) {
    return ma::ActionBinding<std::string>::for_spec(resource, action_id,
                                                    converter<std::string>(choice_value_args));
}

std::optional<ma::Resource> find_item_resource(std::vector<ma::Resource> children,
                                               std::string_view item_id) {
    for (ma::Resource& child : children) {
        // The input-source prefix is tried before the device-mesh one. The first matching child in
        // list order is moved out of the by-value copy and returned.
        if (is_item(child.id(), kInputSourcePrefix, item_id) ||
            is_item(child.id(), kDeviceMeshWorkspacePrefix, item_id)) {
            return std::move(child);
        }
    }
    return std::nullopt;
}

}  // namespace settings::actions
