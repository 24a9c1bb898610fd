#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actions/action_args.hpp"
#include "actions/action_spec.hpp"

namespace mirn::actions {

// The press of the person's that made a control's request: a serial the window gives each press
// it records, so that the request's answer finds the press that made it, not the latest press of
// the same action. kNoPress: made by no press the window recorded.
using PressId = std::uint64_t;
inline constexpr PressId kNoPress = 0;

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
    PressId press = kNoPress;

    friend bool operator==(const ControlInvocation& a, const ControlInvocation& b) {
        return a.resource == b.resource && a.action == b.action && a.arguments == b.arguments;
    }
};

}  // namespace mirn::actions
