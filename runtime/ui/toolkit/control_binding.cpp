/*
 * Names widget actions and turns an accessibility node's actions into control bindings, one per
 * action in node order; an absent node gives none.
 */
#include "toolkit/control_binding.hpp"

namespace mirn::toolkit {

std::string_view action_name(WidgetAction action) {
    switch (action) {
        case WidgetAction::Click:
            return "click";
        case WidgetAction::Focus:
            return "focus";
        case WidgetAction::SetValue:
            return "set-value";
        case WidgetAction::Increment:
            return "increment";
        case WidgetAction::Decrement:
            return "decrement";
        case WidgetAction::Expand:
            return "expand";
        case WidgetAction::Collapse:
            return "collapse";
        case WidgetAction::ScrollIntoView:
            return "scroll-into-view";
    }
    // Reached only for a byte outside the enum's cases, which the switch covers one by one.
    return "unknown";
}

std::vector<ControlActionBinding> semantic_action_bindings(
    const std::optional<AccessibilityNode>& node) {
    std::vector<ControlActionBinding> bindings;
    if (!node) return bindings;
    // A non-empty id names the control and becomes its text target; otherwise the label names it
    // and the node's bounds are the target, so label "Save" with Click gives "Save#click".
    bool by_id = node->id && !node->id->empty();
    const std::string& control = by_id ? *node->id : node->label;
    bindings.reserve(node->actions.size());
    for (WidgetAction action : node->actions) {
        std::string id = control;
        id.push_back('#');
        id.append(action_name(action));
        BindingTarget target = by_id ? BindingTarget{TextTarget{*node->id}}
                                     : BindingTarget{BoundsTarget{node->bounds}};
        bindings.push_back({std::move(id), action, std::move(target)});
    }
    return bindings;
}

}  // namespace mirn::toolkit
