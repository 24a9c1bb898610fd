/*
 * Named constructors and rvalue-qualified builders for ActionParam, chained as in
 * ActionParam::number("cap", "Cap").with_schema({0, 100}).optional().
 */
#include "actions/action_param.hpp"

#include <utility>

namespace mirn::actions {

ActionParam ActionParam::choice(std::string name, std::string label,
                                std::vector<std::string> choices) {
    // Fields not set here keep their defaults: required is true, and description and schema are
    // empty.
    ActionParam param;
    param.choices = std::move(choices);
    param.name = std::move(name);
    param.label = std::move(label);
    param.kind = ParamKind::Choice;
    return param;
}

ActionParam ActionParam::number(std::string name, std::string label) {
    ActionParam param;
    param.name = std::move(name);
    param.label = std::move(label);
    param.kind = ParamKind::Number;
    return param;
}

ActionParam ActionParam::boolean(std::string name, std::string label) {
    ActionParam param;
    param.name = std::move(name);
    param.label = std::move(label);
    param.kind = ParamKind::Boolean;
    return param;
}

// Replaces the whole schema, so a bound missing from bounds is dropped rather than kept from
// before.
ActionParam ActionParam::with_schema(ParamSchema bounds) && {
    schema = bounds;
    return std::move(*this);
}

ActionParam ActionParam::with_choices(std::vector<std::string> replacement) && {
    choices = std::move(replacement);
    return std::move(*this);
}

// Only clears required. check_arguments then skips this parameter when it is absent or null.
ActionParam ActionParam::optional() && {
    required = false;
    return std::move(*this);
}

}  // namespace mirn::actions
