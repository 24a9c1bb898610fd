#pragma once

// For the implementation files of os_actions only: typed reads and changes of the simulated
// device document, with the document's own failures turned into os_actions errors.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "os_actions/error.hpp"
#include "sim_device/device_state.hpp"

namespace os_actions::detail {

using Json = sim_device::Json;

inline Error storage_error(const sim_device::Error& e) { return {ErrorKind::Failed, e.message}; }

// Runs `fn(const Json&) -> std::expected<T, Error>` on the device document.
template <class F>
auto read_device(F&& fn) -> std::invoke_result_t<F, const Json&> {
    using Result = std::invoke_result_t<F, const Json&>;
    std::optional<Result> result;
    auto done = sim_device::read([&](const Json& doc) { result.emplace(fn(doc)); });
    if (!done) return std::unexpected(storage_error(done.error()));
    return std::move(*result);
}

// Runs `fn(Json&) -> std::expected<T, Error>` on a copy of the document; the copy is saved only
// when the result holds a value.
template <class F>
auto change_device(F&& fn) -> std::invoke_result_t<F, Json&> {
    using Result = std::invoke_result_t<F, Json&>;
    std::optional<Result> result;
    auto done = sim_device::update([&](Json& doc) {
        result.emplace(fn(doc));
        return result->has_value();
    });
    if (!done) return std::unexpected(storage_error(done.error()));
    return std::move(*result);
}

// The first element of the array `list` whose `key` holds `value`; null when none.
inline Json* find_by(Json& list, std::string_view key, std::string_view value) {
    if (!list.is_array()) return nullptr;
    for (Json& item : list) {
        auto it = item.find(key);
        if (it != item.end() && it->is_string() && it->get_ref<const std::string&>() == value) {
            return &item;
        }
    }
    return nullptr;
}

inline const Json* find_by(const Json& list, std::string_view key, std::string_view value) {
    return find_by(const_cast<Json&>(list), key, value);
}

inline std::optional<std::string> optional_text(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

template <class T>
std::optional<T> optional_number(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<T>();
}

inline Json text_or_null(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

inline std::unexpected<Error> fail(ErrorKind kind, std::string text) {
    return std::unexpected(Error{kind, std::move(text)});
}

}  // namespace os_actions::detail
