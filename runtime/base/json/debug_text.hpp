#pragma once

// A developer-facing text of any described value, driven by the same descriptions as JSON:
//   SetSetting { key: "text.check_spelling", value: Bool(true) }
// Records print as `Name { field: value, ... }`, newtype variants as `Name(value)`, unit
// variants and enumerations as their name, optionals as `Some(x)` or `None`, lists as `[a, b]`.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"

namespace mirn::json {

template <class T>
void append_debug(std::string& out, const T& value);

namespace detail {

template <class T, class... Fields>
void append_debug_fields(std::string& out, const T& value, const RecordDesc<T, Fields...>& desc) {
    out += desc.name;
    if constexpr (sizeof...(Fields) > 0) {
        out += " { ";
        bool first = true;
        std::apply(
            [&](const auto&... f) {
                ((out += first ? "" : ", ", first = false, out += f.name, out += ": ",
                  append_debug(out, value.*(f.member))),
                 ...);
            },
            desc.fields);
        out += " }";
    }
}

template <class T>
void append_debug_alternative(std::string& out, const T&, const UnitDesc<T>& desc) {
    out += desc.name;
}

template <class T, class... Fields>
void append_debug_alternative(std::string& out, const T& value,
                              const RecordDesc<T, Fields...>& desc) {
    append_debug_fields(out, value, desc);
}

template <class T, class Member, class C>
void append_debug_alternative(std::string& out, const T& value,
                              const NewtypeDesc<T, Member, C>& desc) {
    out += desc.name;
    out += '(';
    append_debug(out, value.*desc.member);
    out += ')';
}

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_map : std::false_type {};
template <class T, class C>
struct is_map<std::map<std::string, T, C>> : std::true_type {};

}  // namespace detail

template <class T>
void append_debug(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::string>) {
        append_debug_quoted(out, value);
    } else if constexpr (std::is_integral_v<T>) {
        out += std::to_string(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        append_float(out, static_cast<double>(value));
    } else if constexpr (is_optional<T>::value) {
        if (value) {
            out += "Some(";
            append_debug(out, *value);
            out += ')';
        } else {
            out += "None";
        }
    } else if constexpr (detail::is_vector<T>::value) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i != 0) out += ", ";
            append_debug(out, value[i]);
        }
        out += ']';
    } else if constexpr (detail::is_map<T>::value) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value) {
            if (!first) out += ", ";
            first = false;
            append_debug_quoted(out, key);
            out += ": ";
            append_debug(out, item);
        }
        out += '}';
    } else if constexpr (DescribedRecord<T>) {
        detail::append_debug_fields(out, value, Codec<T>::desc());
    } else if constexpr (DescribedEnum<T>) {
        for (const auto& [item, name] : Codec<T>::desc().names) {
            if (item == value) out += name;
        }
    } else if constexpr (DescribedVariant<T>) {
        std::visit(
            [&](const auto& alternative) {
                constexpr std::size_t kIndex = [] {
                    using A = std::decay_t<decltype(alternative)>;
                    return [&]<std::size_t... I>(std::index_sequence<I...>) {
                        std::size_t found = 0;
                        (void)((std::is_same_v<A, std::variant_alternative_t<I, T>>
                                    ? (found = I, true)
                                    : false) ||
                               ...);
                        return found;
                    }
                    (std::make_index_sequence<std::variant_size_v<T>>{});
                }();
                detail::append_debug_alternative(out, alternative,
                                                 std::get<kIndex>(Codec<T>::desc().alternatives));
            },
            value);
    } else {
        static_assert(DescribedVariant<T>, "no debug text for this type");
    }
}

template <class T>
std::string debug_text(const T& value) {
    std::string out;
    append_debug(out, value);
    return out;
}

}  // namespace mirn::json
