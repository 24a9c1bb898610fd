#pragma once

// Codecs for the value kinds: how one C++ type is read from and written as JSON. Records,
// enumerations and tagged unions get theirs from their description (json/record.hpp).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace mirn::json {

// Codec<T> has: static bool read(Reader&, T&); static void write(Writer&, const T&);
// static std::string expecting() (the words for T in an invalid-type or invalid-value message).
template <class T>
struct Codec;

template <class T>
concept Encodable = requires(Reader& r, Writer& w, T& value, const T& cvalue) {
    { Codec<T>::read(r, value) } -> std::same_as<bool>;
    Codec<T>::write(w, cvalue);
    { Codec<T>::expecting() } -> std::convertible_to<std::string>;
};

template <>
struct Codec<bool> {
    static std::string expecting() { return std::string(expected::kBoolean); }
    static bool read(Reader& r, bool& out) { return r.read_bool(out); }
    static void write(Writer& w, bool value) { w.boolean(value); }
};

template <>
struct Codec<std::string> {
    static std::string expecting() { return std::string(expected::kString); }
    static bool read(Reader& r, std::string& out) { return r.read_string(out); }
    static void write(Writer& w, const std::string& value) { w.string(value); }
};

namespace detail {

template <class I>
constexpr std::string_view integer_name() {
    constexpr bool kIsSigned = std::is_signed_v<I>;
    switch (sizeof(I)) {
        case 1:
            return kIsSigned ? "i8" : "u8";
        case 2:
            return kIsSigned ? "i16" : "u16";
        case 4:
            return kIsSigned ? "i32" : "u32";
        default:
            return kIsSigned ? "i64" : "u64";
    }
}

// Reads a JSON integer that must lie in [min, max]; `name` is the kind in messages.
bool read_integer(Reader& r, std::int64_t min, std::uint64_t max, std::string_view name,
                  Number& out);

}  // namespace detail

// Fixed-width integers: a JSON integer in range; a fraction or exponent is an invalid type.
template <std::integral I>
requires(!std::same_as<I, bool> && !std::same_as<I, char>) struct Codec<I> {
    static std::string expecting() { return std::string(detail::integer_name<I>()); }
    static bool read(Reader& r, I& out) {
        Number n;
        if (!detail::read_integer(r, static_cast<std::int64_t>(std::numeric_limits<I>::min()),
                                  static_cast<std::uint64_t>(std::numeric_limits<I>::max()),
                                  detail::integer_name<I>(), n)) {
            return false;
        }
        out = n.form == Number::Form::unsigned_integer ? static_cast<I>(n.unsigned_value)
                                                       : static_cast<I>(n.negative_value);
        return true;
    }
    static void write(Writer& w, I value) {
        if constexpr (std::is_signed_v<I>) {
            w.signed_integer(value);
        } else {
            w.unsigned_integer(value);
        }
    }
};

// The machine-word index kind; named "usize" in messages.
struct UsizeCodec {
    static std::string expecting() { return "usize"; }
    static bool read(Reader& r, std::size_t& out) {
        Number n;
        if (!detail::read_integer(r, 0, std::numeric_limits<std::size_t>::max(), "usize", n)) {
            return false;
        }
        out = static_cast<std::size_t>(n.unsigned_value);
        return true;
    }
    static void write(Writer& w, std::size_t value) { w.unsigned_integer(value); }
};

// Any JSON number, integers converted to the nearest double. null is refused.
template <>
struct Codec<double> {
    static std::string expecting() { return "f64"; }
    static bool read(Reader& r, double& out);
    static void write(Writer& w, double value) { w.floating(value); }
};

// Kept in single precision; a number beyond its finite range is an invalid value.
template <>
struct Codec<float> {
    static std::string expecting() { return "f32"; }
    static bool read(Reader& r, float& out);
    static void write(Writer& w, float value) { w.floating(static_cast<double>(value)); }
};

// The value or null; inside a record an absent member is none as well.
template <Encodable T>
struct Codec<std::optional<T>> {
    static std::string expecting() { return Codec<T>::expecting(); }
    static bool read(Reader& r, std::optional<T>& out) {
        if (r.peek() == Kind::null) {
            out.reset();
            return r.read_null();
        }
        out.emplace();
        return Codec<T>::read(r, *out);
    }
    static void write(Writer& w, const std::optional<T>& value) {
        if (value) {
            Codec<T>::write(w, *value);
        } else {
            w.null();
        }
    }
};

template <Encodable T>
struct Codec<std::vector<T>> {
    static std::string expecting() { return std::string(expected::kSequence); }
    static bool read(Reader& r, std::vector<T>& out) {
        out.clear();
        if (r.peek() != Kind::array) return r.fail_invalid_type(expected::kSequence);
        if (!r.begin_array()) return false;
        for (bool first = true;; first = false) {
            const auto step = r.next_element(first);
            if (step != Reader::Step::item) return step == Reader::Step::end;
            T item{};
            if (!Codec<T>::read(r, item)) {
                r.add_error_step("[" + std::to_string(out.size()) + "]");
                return false;
            }
            out.push_back(std::move(item));
        }
    }
    static void write(Writer& w, const std::vector<T>& value) {
        w.begin_array();
        for (const auto& item : value) Codec<T>::write(w, item);
        w.end_array();
    }
};

// Objects with free keys, kept sorted by key; a repeated key is refused.
template <Encodable T, class Compare>
struct Codec<std::map<std::string, T, Compare>> {
    using Map = std::map<std::string, T, Compare>;
    static std::string expecting() { return std::string(expected::kMap); }
    static bool read(Reader& r, Map& out) {
        out.clear();
        if (r.peek() != Kind::object) return r.fail_invalid_type(expected::kMap);
        if (!r.begin_object()) return false;
        std::string_view key;
        for (bool first = true;; first = false) {
            const auto step = r.next_key(first, key);
            if (step != Reader::Step::item) return step == Reader::Step::end;
            const auto [slot, inserted] = out.try_emplace(std::string(key));
            if (!inserted) return r.fail_value(message::duplicate_field(key));
            if (!r.expect_colon()) return false;
            if (!Codec<T>::read(r, slot->second)) {
                r.add_error_step(slot->first);
                return false;
            }
        }
    }
    static void write(Writer& w, const Map& value) {
        w.begin_object();
        for (const auto& [key, item] : value) {
            w.key(key);
            Codec<T>::write(w, item);
        }
        w.end_object();
    }
};

}  // namespace mirn::json
