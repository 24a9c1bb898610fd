#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "actions/action_error.hpp"

namespace mirn::actions {

// A member whose JSON is an array or an object, kept as its compact text.
struct JsonText {
    std::string text;
    friend bool operator==(const JsonText&, const JsonText&) = default;
};

// One argument value. Parameters are scalars; compound members are carried through untouched.
using ArgValue = std::variant<std::nullptr_t, bool, double, std::string, JsonText>;

// The arguments of one invocation: a JSON object whose members keep their order.
class ActionArgs {
  public:
    using Entry = std::pair<std::string, ArgValue>;

    ActionArgs() = default;

    // Reads a JSON object. Anything else (an array, a scalar, malformed text, a member named
    // twice) is an error. Numbers are read as 64-bit floating point.
    static std::expected<ActionArgs, ActionError> from_json(std::string_view text);
    // Compact JSON object text, members in order.
    std::string to_json() const;

    // Replaces the member of that name, or appends it last.
    ActionArgs& set(std::string name, ArgValue value);
    ActionArgs with(std::string name, ArgValue value) &&;

    const ArgValue* find(std::string_view name) const;
    // Typed readers: the value, or nothing when the member is absent or of another kind.
    std::optional<bool> boolean(std::string_view name) const;
    std::optional<double> number(std::string_view name) const;
    std::optional<std::string> text(std::string_view name) const;

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    friend bool operator==(const ActionArgs&, const ActionArgs&) = default;

  private:
    std::vector<Entry> entries_;
};

}  // namespace mirn::actions
