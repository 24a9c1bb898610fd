#pragma once

#include <string>

#include "actions/action_args.hpp"

namespace mirn::actions {

// A control's request to perform one action of one resource with these arguments.
struct ControlInvocation {
    std::string resource;
    std::string action;
    ActionArgs arguments;

    friend bool operator==(const ControlInvocation&, const ControlInvocation&) = default;
};

}  // namespace mirn::actions
