#pragma once

// For the implementation files of os_actions only: typed reads and changes of the simulated
// device document. Each area reads its section as records through the JSON record kit and
// writes them back, so a malformed document answers an error naming the refused member.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "json/json.hpp"
#include "os_actions/error.hpp"
#include "sim_device/device_state.hpp"

namespace mirn::os_actions::detail {

using Json = mirn::sim_device::Json;

inline Error storage_error(const mirn::sim_device::Error& e) {
    return {ErrorKind::Failed, e.message};
}

// Runs `fn(const Json&) -> std::expected<T, Error>` on the device document.
template <class F>
auto read_device(F&& fn) -> std::invoke_result_t<F, const Json&> {
    using Result = std::invoke_result_t<F, const Json&>;
    std::optional<Result> result;
    auto done = mirn::sim_device::read([&](const Json& doc) { result.emplace(fn(doc)); });
    if (!done) return std::unexpected(storage_error(done.error()));
    return std::move(*result);
}

// Runs `fn(Json&) -> std::expected<T, Error>` on a copy of the document; the copy is saved only
// when the result holds a value.
template <class F>
auto change_device(F&& fn) -> std::invoke_result_t<F, Json&> {
    using Result = std::invoke_result_t<F, Json&>;
    std::optional<Result> result;
    auto done = mirn::sim_device::update([&](Json& doc) {
        result.emplace(fn(doc));
        return result->has_value();
    });
    if (!done) return std::unexpected(storage_error(done.error()));
    return std::move(*result);
}

inline std::unexpected<Error> fail(ErrorKind kind, std::string text) {
    return std::unexpected(Error{kind, std::move(text)});
}

// The error for a member of the device document that its record refuses: "the bluetooth settings
// in the device state are damaged", with the member and the record kit's reason in the log
// ("device state member bluetooth.devices[2].paired is not valid: invalid type: ...").
Error refused_member(std::string_view section, const mirn::json::LocatedError& refused);

// Merges `updated` into `existing` so that an unchanged value keeps its bytes: objects member
// by member (members the record does not know stay, in their place; a member the document
// lacks is added only when it holds a value), arrays of the same length element by element,
// anything else replaced.
void merge_into(Json& existing, const Json& updated);

// The section `section` of the device document read as the record T, through the JSON kit; a
// section that is missing or holds a member of the wrong kind is an error naming the member.
template <mirn::json::Encodable T>
std::expected<T, Error> read_record(const Json& doc, std::string_view section) {
    const auto found = doc.find(section);
    const std::string text = found == doc.end() ? std::string("null") : found->dump();
    auto record = mirn::json::read_located<T>(text);
    if (!record) return std::unexpected(refused_member(section, record.error()));
    return *std::move(record);
}

// Writes `record` back into the section `section` of the device document (see merge_into).
template <mirn::json::Encodable T>
void write_record(Json& doc, std::string_view section, const T& record) {
    merge_into(doc[std::string(section)], Json::parse(mirn::json::write(record)));
}

// Reads the section as T, runs `fn(T&) -> std::expected<R, Error>` on it and, when that
// succeeds, writes the record back; the document is saved only then.
template <class T, class F>
auto change_record(std::string_view section, F&& fn) -> std::invoke_result_t<F, T&> {
    return change_device([&](Json& doc) -> std::invoke_result_t<F, T&> {
        auto record = read_record<T>(doc, section);
        if (!record) return std::unexpected(std::move(record.error()));
        auto result = fn(*record);
        if (result) write_record(doc, section, *record);
        return result;
    });
}

// Reads the section as T and answers `fn(const T&) -> std::expected<R, Error>`.
template <class T, class F>
auto read_section(std::string_view section, F&& fn) -> std::invoke_result_t<F, const T&> {
    return read_device([&](const Json& doc) -> std::invoke_result_t<F, const T&> {
        auto record = read_record<T>(doc, section);
        if (!record) return std::unexpected(std::move(record.error()));
        return fn(std::as_const(*record));
    });
}

}  // namespace mirn::os_actions::detail
