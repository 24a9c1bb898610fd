/*
 * Renders a Value tree as indented JSON text by recursive descent. write_value appends each value
 * to one shared output string and passes the nesting depth down, so children are indented one
 * level deeper than their container. write_pretty turns a false return into an error message and
 * discards the partial output.
 */
#include "json/pretty.hpp"

#include <cmath>
#include <string_view>

#include "json/text.hpp"
#include "json/writer.hpp"

namespace mirn::json {
namespace {

void indent(std::string& out, std::size_t depth) { out.append(depth * 2, ' '); }

// Returns false only when a double somewhere below is not finite, and every caller passes that
// false straight up without writing more. The caller indents a value's first line, so this
// function indents only children and closing brackets.
bool write_value(const Value& value, std::size_t depth, std::string& out) {
    if (value.is_null()) {
        out += "null";
    } else if (const bool* b = value.as_bool()) {
        out += *b ? "true" : "false";
    } else if (const std::uint64_t* u = value.as_unsigned()) {
        out += std::to_string(*u);
    } else if (const std::int64_t* i = value.as_negative()) {
        out += std::to_string(*i);
    } else if (const double* d = value.as_double()) {
        // JSON has no literal for NaN or infinity, so the whole write fails instead of producing
        // text that no JSON reader accepts.
        if (!std::isfinite(*d)) return false;
        append_float(out, *d);
    } else if (const std::string* s = value.as_string()) {
        append_quoted(out, *s);
    } else if (const Value::Array* array = value.as_array()) {
        if (array->empty()) {
            out += "[]";
            return true;
        }
        out += "[\n";
        for (std::size_t i = 0; i < array->size(); ++i) {
            // The separator goes before every element but the first, so none trails. For example,
            // [1,2] at depth 0 becomes "[\n  1,\n  2\n]".
            if (i > 0) out += ",\n";
            indent(out, depth + 1);
            if (!write_value((*array)[i], depth + 1, out)) return false;
        }
        out += '\n';
        indent(out, depth);
        out += ']';
    } else if (const Value::Object* object = value.as_object()) {
        if (object->empty()) {
            out += "{}";
            return true;
        }
        out += "{\n";
        bool first = true;
        for (const auto& [key, member] : *object) {
            if (!first) out += ",\n";
            first = false;
            indent(out, depth + 1);
            append_quoted(out, key);
            out += ": ";
            if (!write_value(member, depth + 1, out)) return false;
        }
        out += '\n';
        indent(out, depth);
        out += '}';
    }
    return true;
}

}  // namespace

std::expected<std::string, std::string> write_pretty(const Value& value, std::size_t depth) {
    std::string out;
    if (!write_value(value, depth, out)) {
        return std::unexpected(std::string("a number that is not finite cannot be written"));
    }
    return out;
}

}  // namespace mirn::json
