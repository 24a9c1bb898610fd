#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_error.hpp"
#include "actions/action_spec.hpp"

namespace mirn::actions {

// A node of the resource tree that automation lists and invokes: an addressable thing with its
// actions and its child resources.
class Resource {
  public:
    Resource(std::string id, std::string kind, std::string label);

    const std::string& id() const { return id_; }
    const std::string& kind() const { return kind_; }
    const std::string& label() const { return label_; }
    const std::vector<ActionSpec>& actions() const { return actions_; }
    std::vector<ActionSpec>& actions() { return actions_; }
    const std::vector<Resource>& children() const { return children_; }
    std::vector<Resource>& children() { return children_; }

    // Appends last. A failed outcome (a contract that could not be attached) adds nothing.
    Resource with_action(ActionSpec action) &&;
    Resource with_action(std::expected<ActionSpec, ActionError> outcome) &&;
    Resource with_child(Resource child) &&;

    // The first action with that id, in order.
    const ActionSpec* find_action(std::string_view action_id) const;

  private:
    std::string id_;
    std::string kind_;
    std::string label_;
    std::vector<ActionSpec> actions_;
    std::vector<Resource> children_;
};

// Depth first: the node itself, then each child's whole subtree in order. Consumes the tree.
std::optional<Resource> find_resource(Resource resource, std::string_view id);
// The same search without consuming; the pointer lives as long as the tree.
const Resource* find_resource_in(const Resource& resource, std::string_view id);

}  // namespace mirn::actions
