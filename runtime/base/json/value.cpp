/*
 * Reads JSON into a Value tree by switching on the reader's next kind. Arrays and objects are read
 * by recursion into elements built in place, and out is assigned only once a whole container has
 * been read. Objects refuse repeated keys through repeats(), which scans small objects and uses a
 * hash set for large ones. write() visits the variant and emits the same shapes in stored order.
 */
#include "json/value.hpp"

#include <algorithm>
#include <unordered_set>

namespace mirn::json {
namespace {

// Up to this many members a scan finds a repeated name fastest; past it a set of the names seen
// keeps an object of any size linear to read.
constexpr std::size_t kScannedMembers = 16;

// Objects below 16 members use a linear find. At 16 or more, the set is filled once from the
// members already read, and from then on each accepted key is inserted as it arrives, so the set
// keeps pace with members. For example, at the 17th key the set is empty, takes the 16 existing
// names, and then the new key.
bool repeats(const Value::Object& members, std::unordered_set<std::string>& seen,
             std::string_view key) {
    if (members.size() < kScannedMembers) {
        return std::ranges::find(members, key, &Value::Object::value_type::first) != members.end();
    }
    if (seen.empty()) {
        for (const auto& member : members) seen.insert(member.first);
    }
    return !seen.emplace(key).second;
}

}  // namespace

// Non-negative values are stored as std::uint64_t, so Value(5) and a Value built from an unsigned
// 5 hold the same alternative and compare equal. The std::int64_t alternative holds only
// negatives.
Value::Value(std::int64_t value) {
    if (value >= 0) {
        data_ = static_cast<std::uint64_t>(value);
    } else {
        data_ = value;
    }
}

const Value* Value::find(std::string_view key) const {
    const auto* object = as_object();
    if (object == nullptr) return nullptr;
    // Linear search that returns the first member with that name. An object produced by read() has
    // no repeated names.
    const auto at = std::ranges::find(*object, key, &Object::value_type::first);
    return at == object->end() ? nullptr : &at->second;
}

bool Codec<Value>::read(Reader& r, Value& out) {
    switch (r.peek()) {
        case Kind::null:
            out = Value();
            return r.read_null();
        case Kind::boolean: {
            bool value = false;
            if (!r.read_bool(value)) return false;
            out = Value(value);
            return true;
        }
        case Kind::number: {
            Number n;
            if (!r.read_number(n)) return false;
            switch (n.form) {
                case Number::Form::unsigned_integer:
                    out = Value(n.unsigned_value);
                    break;
                case Number::Form::negative_integer:
                    out = Value(n.negative_value);
                    break;
                case Number::Form::floating:
                    out = Value(n.float_value);
                    break;
            }
            return true;
        }
        case Kind::string: {
            std::string text;
            if (!r.read_string(text)) return false;
            out = Value(std::move(text));
            return true;
        }
        case Kind::array: {
            if (!r.begin_array()) return false;
            Value::Array items;
            for (bool first = true;; first = false) {
                const auto step = r.next_element(first);
                if (step == Reader::Step::error) return false;
                if (step == Reader::Step::end) break;
                // Each element is appended and then read in place. On failure the function returns
                // before out is assigned, so out keeps its previous value.
                if (!read(r, items.emplace_back())) return false;
            }
            out = Value(std::move(items));
            return true;
        }
        case Kind::object: {
            if (!r.begin_object()) return false;
            Value::Object members;
            std::unordered_set<std::string> seen;
            std::string_view key;
            for (bool first = true;; first = false) {
                const auto step = r.next_key(first, key);
                if (step == Reader::Step::error) return false;
                if (step == Reader::Step::end) break;
                // The repeat check runs before the member is appended, so repeats() compares only
                // against earlier keys.
                if (repeats(members, seen, key)) return r.fail_value(message::duplicate_field(key));
                auto& member = members.emplace_back(std::string(key), Value());
                if (!r.expect_colon() || !read(r, member.second)) return false;
            }
            out = Value(std::move(members));
            return true;
        }
        // The input ended where a value was required.
        case Kind::end:
            return r.fail_syntax(syntax::kEofValue);
        case Kind::invalid:
            break;
    }
    return r.fail_syntax(syntax::kExpectedValue);
}

// Mirrors read(): negative integers are written signed and non-negative ones unsigned, and arrays
// and objects recurse in stored order.
void Codec<Value>::write(Writer& w, const Value& value) {
    std::visit(
        [&](const auto& item) {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                w.null();
            } else if constexpr (std::is_same_v<T, bool>) {
                w.boolean(item);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                w.signed_integer(item);
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                w.unsigned_integer(item);
            } else if constexpr (std::is_same_v<T, double>) {
                w.floating(item);
            } else if constexpr (std::is_same_v<T, std::string>) {
                w.string(item);
            } else if constexpr (std::is_same_v<T, Value::Array>) {
                w.begin_array();
                for (const auto& element : item) write(w, element);
                w.end_array();
            } else {
                w.begin_object();
                for (const auto& [key, member] : item) {
                    w.key(key);
                    write(w, member);
                }
                w.end_object();
            }
        },
        value.data_);
}

}  // namespace mirn::json
