/*
 * Reads the name of a variant written either as a bare string or as the single key of an object
 * whose value holds that variant's data. It returns the name's index in names, or names.size()
 * once an error is on the reader. When in_object is set, the reader stands just after the colon,
 * inside the still-open object.
 */
#include "json/record.hpp"

#include <algorithm>

namespace mirn::json::detail {

std::size_t read_variant_name(Reader& r, std::span<const std::string_view> names, bool& in_object) {
    const std::size_t none = names.size();
    // An index equal to names.size() means no name matched. The error is recorded here, pointing
    // at the name's last byte.
    const auto find = [&](std::string_view name) {
        const auto at = std::ranges::find(names, name);
        const auto index = static_cast<std::size_t>(at - names.begin());
        if (index == none) r.fail_value(message::unknown_variant(name, names));
        return index;
    };
    switch (r.peek()) {
        case Kind::string: {
            std::string_view name;
            if (!r.read_string_view(name)) return none;
            in_object = false;
            return find(name);
        }
        case Kind::object: {
            if (!r.begin_object()) return none;
            std::string_view key;
            const auto step = r.next_key(true, key);
            if (step == Reader::Step::error) return none;
            // An empty object names no variant. next_key has already consumed '}' and left the
            // level, so the error points at that brace.
            if (step == Reader::Step::end) {
                r.fail_value(std::string(syntax::kExpectedValue));
                return none;
            }
            const std::size_t index = find(key);
            if (index == none || !r.expect_colon()) return none;
            in_object = true;
            return index;
        }
        case Kind::end:
            r.fail_syntax(syntax::kEofValue);
            return none;
        default:
            r.fail_syntax(syntax::kExpectedValue);
            return none;
    }
}

}  // namespace mirn::json::detail
