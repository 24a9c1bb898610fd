#pragma once

// The strict JSON kit: read a document into a typed value, or write a value as compact JSON.
//
// Describe a type once, next to it, in its own namespace:
//
//   struct Mode { std::uint32_t width = 0; std::uint32_t height = 0; };
//   enum class Side { left, right };
//   struct Layout {
//       std::string name;
//       std::optional<Mode> mode;
//       Side side = Side::left;
//       std::vector<std::string> tags;
//       bool dim = false;
//   };
//
//   constexpr auto json_record(std::type_identity<Mode>) {
//       using namespace mirn::json;
//       return record<Mode>("Mode", field("width", &Mode::width), field("height", &Mode::height));
//   }
//   constexpr auto json_enum(std::type_identity<Side>) {
//       return mirn::json::enumeration<Side>("Side", {{Side::left, "Left"}, {Side::right,
//       "Right"}});
//   }
//   inline auto json_record(std::type_identity<Layout>) {
//       using namespace mirn::json;
//       return record<Layout>("Layout", field("name", &Layout::name), field("mode", &Layout::mode),
//                             field("side", &Layout::side), field("tags", &Layout::tags),
//                             field("dim", &Layout::dim).or_value(false));
//   }
//
//   std::expected<Layout, mirn::json::Error> layout = mirn::json::read<Layout>(text);
//   std::string text = mirn::json::write(*layout);  // {"name":"a","mode":null,...}
//
// Tagged unions are a std::variant of one struct per variant, described with
// tagged_union<V>("Name", unit<A>("A"), record<B>("B", field(...)), newtype<C>("C", &C::value))
// in the order of the variant's alternatives: a unit variant is written "A", a record variant
// {"B":{...}}, a newtype variant {"C":value}.
//
// Reading is strict and complete; a failed read gives an Error and no value:
// - records: members in any order; unknown members skipped whatever they hold, without using the
//   nesting budget, or refused for a record described with record<T>(...).strict() ("unknown
//   field `x`, expected `a` or `b`"); a repeated member is refused ("duplicate field `x`"); an
//   absent member is refused ("missing field `x`") unless the field is optional (none) or has
//   or_value(...). The array form [v1, v2, ...] in declaration order is accepted; a short array is
//   refused
//   ("invalid length 1, expected struct Mode with 2 elements") unless the missing fields have
//   or_value(...); a long one is a syntax error.
// - integers are checked against their width ("invalid value: integer `-1`, expected u32"); a
//   fraction or exponent is an invalid type; floats take any number, never null; literals
//   beyond the double range are refused ("number out of range").
// - enumerations and variants: the bare name or a one-key object; names are case sensitive
//   ("unknown variant `x`, expected `A` or `B`").
// - at most 128 nested containers (ReadOptions::max_depth); only whitespace after the document.
// Every error message ends in " at line L column C".
//
// Writing is compact, in declaration order, with the shortest round-trip floats; a float that
// is not finite is written as null, or refused by write_strict.

#include <expected>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace mirn::json {

template <Encodable T>
std::expected<T, Error> read(std::string_view input, ReadOptions options = {}) {
    Reader reader(input, options);
    T value{};
    if (!Codec<T>::read(reader, value) || !reader.finish()) {
        return std::unexpected(reader.take_error());
    }
    return value;
}

// Reads input that arrived as bytes: strings must also be well-formed UTF-8.
template <Encodable T>
std::expected<T, Error> read_bytes(std::string_view bytes) {
    return read<T>(bytes, ReadOptions{.check_utf8 = true});
}

// A failed read with where it failed: the member path from the document down, such as
// "devices[2].paired" (empty when the document itself was refused).
struct LocatedError {
    Error error;
    std::string path;
};

// As read, telling where a refused member lies.
template <Encodable T>
std::expected<T, LocatedError> read_located(std::string_view input, ReadOptions options = {}) {
    Reader reader(input, options);
    T value{};
    if (!Codec<T>::read(reader, value) || !reader.finish()) {
        std::string path = reader.error_path();
        return std::unexpected(LocatedError{reader.take_error(), std::move(path)});
    }
    return value;
}

template <Encodable T>
std::string write(const T& value) {
    Writer writer;
    Codec<T>::write(writer, value);
    return std::move(writer).text();
}

inline constexpr std::string_view kNonFiniteRefused =
    "a number that is not finite cannot be written";

// As write, but a float that is not finite fails instead of becoming null, so that different
// values never share one text.
template <Encodable T>
std::expected<std::string, Error> write_strict(const T& value) {
    Writer writer(NonFinite::refuse);
    Codec<T>::write(writer, value);
    if (writer.failed()) {
        return std::unexpected(
            Error{std::string(kNonFiniteRefused), std::string(kNonFiniteRefused), 0, 0});
    }
    return std::move(writer).text();
}

// The value as a tree, with the structure of its written text.
template <Encodable T>
Value to_value(const T& value) {
    const std::string text = write(value);
    Value tree;
    Reader reader(text, ReadOptions{.max_depth = static_cast<std::size_t>(-1)});
    Codec<Value>::read(reader, tree);
    return tree;
}

}  // namespace mirn::json
