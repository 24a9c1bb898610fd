#pragma once

#include <memory>
#include <string>

#include "actions/action_args.hpp"
#include "actions/action_spec.hpp"

namespace mirn::actions {

// A control's request to perform one action of one resource with these arguments.
//
// It carries the action's spec as the control's page was built with it, and the resource's
// kind and label: a page whose items come from a reading shows them before (or after) the
// program's listing of resources is made from the same reading, and the control must reach
// the action it shows, not the one a lagging listing holds. Compared by resource, action and
// arguments.
struct ControlInvocation {
    std::string resource;
    std::string action;
    ActionArgs arguments;
    std::shared_ptr<const ActionSpec> spec = nullptr;
    std::string resource_kind = {};
    std::string resource_label = {};

    friend bool operator==(const ControlInvocation& a, const ControlInvocation& b) {
        return a.resource == b.resource && a.action == b.action && a.arguments == b.arguments;
    }
};

}  // namespace mirn::actions
