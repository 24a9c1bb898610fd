#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "actions/action_args.hpp"
#include "actions/action_error.hpp"
#include "actions/action_spec.hpp"
#include "actions/control_invocation.hpp"
#include "actions/resource.hpp"

namespace mirn::actions {

// The control value of a binding that carries no arguments.
using Unit = std::monostate;

// Ties a control whose value has type T to one action of one resource.
template <class T>
struct ActionBinding {
    using Converter = std::shared_ptr<const std::function<ActionArgs(const T&)>>;

    std::string resource;
    std::string action;
    ActionSpec spec;
    Converter converter;
    std::string resource_kind = {};
    std::string resource_label = {};

    // Binds the first action of `resource` with that id; none when the resource has no such
    // action.
    static std::optional<ActionBinding> for_spec(const Resource& resource,
                                                 std::string_view action_id, Converter converter) {
        const ActionSpec* spec = resource.find_action(action_id);
        if (spec == nullptr) return std::nullopt;
        return ActionBinding{resource.id(), spec->id(), *spec, std::move(converter),
                             resource.kind(), resource.label()};
    }

    // A binding whose invocations carry no arguments.
    static std::optional<ActionBinding> unit_for(
        const Resource& resource, std::string_view action_id) requires std::is_same_v<T, Unit> {
        auto none = std::make_shared<const std::function<ActionArgs(const Unit&)>>(
            [](const Unit&) { return ActionArgs{}; });
        return for_spec(resource, action_id, std::move(none));
    }

    // Converts the value, checks the arguments against the ActionSpec (the encoded form is only a
    // check and is dropped) and answers the invocation.
    std::expected<ControlInvocation, ActionError> to_invocation(const T& value) const {
        if (!converter || !*converter)
            return std::unexpected(ActionError::not_exported(resource, action));
        ActionArgs arguments = (*converter)(value);
        auto checked = spec.build_json(arguments);
        if (!checked) {
            ActionError error = std::move(checked).error();
            if (error.kind == ActionErrorKind::ActionNotExported) {
                return std::unexpected(ActionError::not_exported(resource, action));
            }
            return std::unexpected(std::move(error));
        }
        return ControlInvocation{resource,
                                 action,
                                 std::move(arguments),
                                 std::make_shared<const ActionSpec>(spec),
                                 resource_kind,
                                 resource_label};
    }
};

}  // namespace mirn::actions
