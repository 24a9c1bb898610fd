/*
 * Holds action arguments as an ordered list of name and value pairs and converts them to and from
 * a JSON object. from_json parses the text, refusing anything that is not an object or that
 * repeats a top-level member, and maps each member onto an ArgValue. Numbers become doubles, and
 * arrays or objects are carried as their dumped text. set keeps names unique, so to_json writes
 * each member once, in insertion order. The typed getters return a value only when the stored
 * alternative has exactly that type.
 */
#include "mirn_actions/action_args.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace mirn::actions {
namespace {

using Json = nlohmann::ordered_json;

// Every JSON number becomes a double, so 3 is stored as 3.0. Arrays, objects and any other kind
// are kept as compact dumped text rather than being decoded.
ArgValue from_json_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return nullptr;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return value.get<double>();
        case Json::value_t::string:
            return value.get<std::string>();
        default:
            return JsonText{value.dump()};
    }
}

// Reverses from_json_value. The JsonText text is parsed without exceptions, so unparsable text
// would give a discarded value rather than throw.
Json to_json_value(const ArgValue& value) {
    struct Visitor {
        Json operator()(std::nullptr_t) const { return nullptr; }
        Json operator()(bool b) const { return b; }
        Json operator()(double d) const { return d; }
        Json operator()(const std::string& s) const { return s; }
        // Carried members were dumped by the same library, so they parse back.
        Json operator()(const JsonText& j) const { return Json::parse(j.text, nullptr, false); }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace

// The order of refusals is: text that is not JSON, then JSON that is not an object, then a
// repeated name.
std::expected<ActionArgs, ActionError> ActionArgs::from_json(std::string_view text) {
    // A repeated member would silently lose one of its values; refuse it instead.
    std::vector<std::string> names;
    bool repeated = false;
    // Only keys at depth 1 are checked, the members of the outer object: {"a":1,"a":2} is refused,
    // but {"a":{"b":1,"b":2}} passes this check. Returning true keeps every parsed value.
    auto watch_names = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth == 1 && event == Json::parse_event_t::key) {
            auto name = parsed.get<std::string>();
            // The search is linear over the names seen so far. The flag is only acted on after
            // parsing, once validity and shape are known.
            if (std::ranges::find(names, name) != names.end()) repeated = true;
            names.push_back(std::move(name));
        }
        return true;
    };
    // With exceptions off, bad input gives a discarded value instead of throwing.
    Json parsed = Json::parse(text, watch_names, false);
    if (parsed.is_discarded()) {
        return std::unexpected(ActionError::invalid_arguments({}, "arguments are not valid JSON"));
    }
    if (!parsed.is_object()) {
        return std::unexpected(
            ActionError::invalid_arguments({}, "arguments must be a JSON object"));
    }
    if (repeated) {
        return std::unexpected(
            ActionError::invalid_arguments({}, "arguments name a member more than once"));
    }
    ActionArgs args;
    // ordered_json keeps document order, so the arguments list members in the order the text gave
    // them.
    for (const auto& [name, value] : parsed.items()) {
        args.set(name, from_json_value(value));
    }
    return args;
}

// Names in entries_ are unique through set, so object[name] never overwrites a value. The dump
// keeps insertion order.
std::string ActionArgs::to_json() const {
    Json object = Json::object();
    for (const auto& [name, value] : entries_) {
        object[name] = to_json_value(value);
    }
    return object.dump();
}

// An existing name keeps its position and gets the new value. A new name is appended. Returning
// *this allows chained calls.
ActionArgs& ActionArgs::set(std::string name, ArgValue value) {
    auto found = std::ranges::find(entries_, name, &Entry::first);
    if (found != entries_.end()) {
        found->second = std::move(value);
    } else {
        entries_.emplace_back(std::move(name), std::move(value));
    }
    return *this;
}

// The rvalue form lets a temporary be built in one expression, for example
// ActionArgs{}.with("level", 0.5).with("muted", false).
ActionArgs ActionArgs::with(std::string name, ArgValue value) && {
    set(std::move(name), std::move(value));
    return std::move(*this);
}

// The pointer points into entries_, so a later set that appends can invalidate it.
const ArgValue* ActionArgs::find(std::string_view name) const {
    auto found = std::ranges::find(entries_, name, &Entry::first);
    return found == entries_.end() ? nullptr : &found->second;
}

// The check is strict on type: a stored number 1.0 or the text "true" gives nullopt, not a bool.
std::optional<bool> ActionArgs::boolean(std::string_view name) const {
    const ArgValue* value = find(name);
    if (value == nullptr || !std::holds_alternative<bool>(*value)) return std::nullopt;
    return std::get<bool>(*value);
}

// Integer JSON values were stored as doubles, so they are readable here as well.
std::optional<double> ActionArgs::number(std::string_view name) const {
    const ArgValue* value = find(name);
    if (value == nullptr || !std::holds_alternative<double>(*value)) return std::nullopt;
    return std::get<double>(*value);
}

// Returns a copy of the text. A nested array or object is stored as JsonText, so it is not
// returned here.
std::optional<std::string> ActionArgs::text(std::string_view name) const {
    const ArgValue* value = find(name);
    if (value == nullptr || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

}  // namespace mirn::actions
