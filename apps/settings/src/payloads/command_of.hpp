#pragma once

// The operation command that carries each operation enumeration, as OperationTypes names it.

#include <concepts>
#include <string_view>

#include "payloads/payload.hpp"

namespace settings::actions {

namespace detail {
template <class T, class... Entries>
constexpr std::string_view command_in(TypeList<Entries...>) {
    std::string_view name;
    ((std::same_as<T, typename Entries::type> ? (name = Entries::kCommand, true) : false) || ...);
    return name;
}
}  // namespace detail

template <Operation T>
constexpr std::string_view command_of() {
    return detail::command_in<T>(OperationTypes{});
}

}  // namespace settings::actions
