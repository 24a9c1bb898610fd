/*
 * Builds resource trees by moving nodes through rvalue-qualified builders that append actions and
 * children. It searches them depth first by id, either taking the tree by value and moving the
 * match out or returning a pointer into a tree that stays.
 */
#include "actions/resource.hpp"

#include <algorithm>
#include <utility>

namespace mirn::actions {
namespace {

// Mutable twin of find_resource_in, so find_resource can move the found node out of its own copy.
Resource* find_in(Resource& resource, std::string_view id) {
    if (resource.id() == id) return &resource;
    for (Resource& child : resource.children()) {
        if (Resource* found = find_in(child, id)) return found;
    }
    return nullptr;
}

}  // namespace

Resource::Resource(std::string id, std::string kind, std::string label)
    : id_(std::move(id)), kind_(std::move(kind)), label_(std::move(label)) {}

Resource Resource::with_action(ActionSpec action) && {
    actions_.push_back(std::move(action));
    return std::move(*this);
}

Resource Resource::with_action(std::expected<ActionSpec, ActionError> outcome) && {
    if (outcome) actions_.push_back(std::move(outcome).value());
    return std::move(*this);
}

Resource Resource::with_child(Resource child) && {
    children_.push_back(std::move(child));
    return std::move(*this);
}

const ActionSpec* Resource::find_action(std::string_view action_id) const {
    auto found = std::ranges::find_if(
        actions_, [&](const ActionSpec& spec) { return spec.id() == action_id; });
    return found == actions_.end() ? nullptr : &*found;
}

std::optional<Resource> find_resource(Resource resource, std::string_view id) {
    Resource* found = find_in(resource, id);
    if (found == nullptr) return std::nullopt;
    // Moving out of the found node leaves the rest of the consumed tree behind, to be destroyed
    // with the parameter.
    return std::move(*found);
}

const Resource* find_resource_in(const Resource& resource, std::string_view id) {
    if (resource.id() == id) return &resource;
    for (const Resource& child : resource.children()) {
        if (const Resource* found = find_resource_in(child, id)) return found;
    }
    return nullptr;
}

}  // namespace mirn::actions
