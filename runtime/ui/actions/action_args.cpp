/*
 * Parses, holds and writes the argument object of one action invocation as an ordered list of
 * name/value pairs. from_json walks the object with the json kit's reader and turns each member
 * into an ArgValue through read_member: scalars become typed values, while arrays and objects are
 * kept as text. to_json writes the members back through write_member in the same order. set, find
 * and the typed readers search the list by name from the front, so each lookup costs time in
 * proportion to the member count. Every parse failure becomes an InvalidArguments error with an
 * empty action name, which ActionSpec::build_json fills in later.
 */
#include "actions/action_args.hpp"

#include <algorithm>
#include <unordered_set>

#include "json/json.hpp"

namespace mirn::actions {
namespace {

// The action name is left empty because parsing happens before any action is known.
ActionError not_json(const json::Error& error) {
    return ActionError::invalid_arguments({}, "arguments are not valid JSON: " + error.message);
}

// One member's value. Compound members keep their compact text; they are read with the kit's
// nesting budget, so an argument nested deeper than that is refused rather than recursed into.
bool read_member(json::Reader& reader, ArgValue& out) {
    // peek looks at the next value without consuming it. Each branch then consumes exactly one
    // value, so on success the reader stands just after the member.
    switch (reader.peek()) {
        case json::Kind::null:
            out = nullptr;
            return reader.read_null();
        case json::Kind::boolean: {
            bool value = false;
            if (!reader.read_bool(value)) return false;
            out = value;
            return true;
        }
        case json::Kind::number: {
            json::Number number;
            if (!reader.read_number(number)) return false;
            // Every number becomes a double, so integers and fractions cannot be told apart after
            // reading: 5 and 5.0 both yield 5.0.
            out = number.as_double();
            return true;
        }
        case json::Kind::string: {
            std::string text;
            if (!reader.read_string(text)) return false;
            out = std::move(text);
            return true;
        }
        default: {
            json::Value compound;
            if (!json::Codec<json::Value>::read(reader, compound)) return false;
            // Arrays and objects are parsed whole and then written out again by json::write, so
            // the stored text is that writer's output rather than the input bytes.
            out = JsonText{json::write(compound)};
            return true;
        }
    }
}

void write_member(std::string& out, const ArgValue& value) {
    struct Visitor {
        std::string& out;
        void operator()(std::nullptr_t) const { out += "null"; }
        void operator()(bool b) const { out += b ? "true" : "false"; }
        void operator()(double d) const {
            json::Writer writer;
            writer.floating(d);
            out += writer.text();
        }
        void operator()(const std::string& s) const { json::append_quoted(out, s); }
        // Compound members were written by the same kit, so their text is JSON as it is.
        void operator()(const JsonText& j) const { out += j.text; }
    };
    std::visit(Visitor{out}, value);
}

}  // namespace

std::expected<ActionArgs, ActionError> ActionArgs::from_json(std::string_view text) {
    json::Reader reader(text, json::ReadOptions{.check_utf8 = true});
    // A top level that is not an object is still read to the end first, so malformed text is
    // reported as invalid JSON rather than as the wrong shape. "[1," gives a parse error, while
    // "[1]" gives "must be a JSON object".
    if (reader.peek() != json::Kind::object) {
        if (!reader.skip_value() || !reader.finish()) {
            return std::unexpected(not_json(reader.error()));
        }
        return std::unexpected(
            ActionError::invalid_arguments({}, "arguments must be a JSON object"));
    }
    // A repeated member would silently lose one of its values; refuse it instead.
    ActionArgs args;
    std::unordered_set<std::string> seen;
    bool repeated = false;
    if (!reader.begin_object()) return std::unexpected(not_json(reader.error()));
    std::string_view key;
    for (bool first = true;; first = false) {
        const auto step = reader.next_key(first, key);
        if (step == json::Reader::Step::error) return std::unexpected(not_json(reader.error()));
        if (step == json::Reader::Step::end) break;
        std::string name(key);
        // Once a duplicate is seen, reading still continues to the end, so a syntax error later in
        // the text, or a failing finish, is reported instead of the duplicate. Members after that
        // point are no longer stored.
        if (!seen.insert(name).second) repeated = true;
        ArgValue value;
        if (!reader.expect_colon() || !read_member(reader, value)) {
            return std::unexpected(not_json(reader.error()));
        }
        if (!repeated) args.entries_.emplace_back(std::move(name), std::move(value));
    }
    if (!reader.finish()) return std::unexpected(not_json(reader.error()));
    if (repeated) {
        return std::unexpected(
            ActionError::invalid_arguments({}, "arguments name a member more than once"));
    }
    return args;
}

std::string ActionArgs::to_json() const {
    std::string out = "{";
    for (const auto& [name, value] : entries_) {
        // Before the first member, out holds just "{", so a size above 1 means a member is already
        // written and a comma must come first.
        if (out.size() > 1) out += ',';
        json::append_quoted(out, name);
        out += ':';
        write_member(out, value);
    }
    out += '}';
    return out;
}

ActionArgs& ActionArgs::set(std::string name, ArgValue value) {
    // The search is linear by name. A new name goes last, while an overwrite keeps its original
    // position: setting a, then b, then a again yields {a, b} with a's new value.
    auto found = std::ranges::find(entries_, name, &Entry::first);
    if (found != entries_.end()) {
        found->second = std::move(value);
    } else {
        entries_.emplace_back(std::move(name), std::move(value));
    }
    return *this;
}

// This overload is rvalue-qualified, so temporaries can be chained, as in ActionArgs{}.with("x",
// 1.0).with("y", true).
ActionArgs ActionArgs::with(std::string name, ArgValue value) && {
    set(std::move(name), std::move(value));
    return std::move(*this);
}

// The pointer points into entries_, so it stays valid only until set or with next changes the
// list.
const ArgValue* ActionArgs::find(std::string_view name) const {
    auto found = std::ranges::find(entries_, name, &Entry::first);
    return found == entries_.end() ? nullptr : &found->second;
}

// A member holding null, a number or text yields nullopt, just as an absent member does. number
// and text likewise never convert from another kind.
std::optional<bool> ActionArgs::boolean(std::string_view name) const {
    const ArgValue* value = find(name);
    if (value == nullptr || !std::holds_alternative<bool>(*value)) return std::nullopt;
    return std::get<bool>(*value);
}

std::optional<double> ActionArgs::number(std::string_view name) const {
    const ArgValue* value = find(name);
    if (value == nullptr || !std::holds_alternative<double>(*value)) return std::nullopt;
    return std::get<double>(*value);
}

std::optional<std::string> ActionArgs::text(std::string_view name) const {
    const ArgValue* value = find(name);
    if (value == nullptr || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

}  // namespace mirn::actions
