/*
 * Gives records, enumerations and tagged unions a JSON codec built from a description value, which
 * is created on first use and kept in a function-local static. A record description is a tuple of
 * Field entries, each binding a name, a member pointer, a codec and an absent-member rule.
 * read_record matches object keys to fields by name, or array elements by position, and tracks the
 * fields it has seen in a 64-bit mask. Enumerations and tagged unions share read_variant_name,
 * which maps a bare string or a single-key object to a position. A tagged union then turns that
 * run-time position into a compile-time index that picks the AlternativeCodec for that
 * alternative.
 */
#pragma once

// Declarative records, enumerations and tagged unions. A type takes part by offering a
// description through a function found by argument-dependent lookup in its own namespace:
//   json_record(std::type_identity<T>)   -> record<T>(name, field(...)...)
//   json_enum(std::type_identity<E>)     -> enumeration<E>(name, {{E::a, "a"}, ...})
//   json_variant(std::type_identity<V>)  -> tagged_union<V>(name, unit<A>(...), record<B>(...),
//                                                           newtype<C>(...)...)
// See json/json.hpp for an example and the reading rules.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/codec.hpp"

namespace mirn::json {

// ---- Fields -------------------------------------------------------------------------------

struct NoFallback {};

// Holds the copy that absent() assigns to the member when the member is missing.
template <class M>
struct ValueFallback {
    M value;
};

// Lets absent() treat a std::optional member as optional without any declared fallback.
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// One named member of a record. `C` is the codec; `F` says what an absent member becomes.
template <class Owner, class Member, class C, class F>
struct Field {
    std::string_view name;
    Member Owner::*member;
    F fallback;

    // An absent member (or a missing array position) takes `value` instead of being an error.
    constexpr auto or_value(Member value) const {
        // The fallback is part of the Field type, so the returned Field has a different type and
        // the field it was called on is unchanged.
        return Field<Owner, Member, C, ValueFallback<Member>>{name, member, {std::move(value)}};
    }

    // Decodes straight into the member. Matching keys, duplicates and error paths are handled by
    // read_record.
    bool read(Reader& r, Owner& owner) const { return C::read(r, owner.*member); }

    void write(Writer& w, const Owner& owner) const {
        w.key(name);
        C::write(w, owner.*member);
    }

    // Settles an absent member: false when it is required.
    bool absent(Owner& owner, bool in_array) const {
        // An explicit fallback takes priority, even for an optional member or a short array. An
        // optional member without one is reset, which is accepted in object form but refused in
        // array form. For example, a record of an int `a` and an optional `b` accepts {"a":1} with
        // `b` empty, but refuses [1].
        if constexpr (!std::is_same_v<F, NoFallback>) {
            owner.*member = fallback.value;
            return true;
        } else if constexpr (is_optional<Member>::value) {
            (owner.*member).reset();
            return !in_array;
        } else {
            return false;
        }
    }
};

// field("name", &T::member) uses Codec<Member>; field<UsizeCodec>(...) picks another codec.
template <class C = void, class Owner, class Member>
constexpr auto field(std::string_view name, Member Owner::*member) {
    using Chosen = std::conditional_t<std::is_void_v<C>, Codec<Member>, C>;
    // NoFallback makes the member required unless its type is std::optional.
    return Field<Owner, Member, Chosen, NoFallback>{name, member, {}};
}

// ---- Descriptions -------------------------------------------------------------------------

template <class T, class... Fields>
struct RecordDesc {
    std::string_view name;
    std::tuple<Fields...> fields;
    // Unknown members are refused ("unknown field `x`, expected ...") instead of skipped.
    bool deny_unknown = false;

    // The same record, read strictly: a member outside its fields fails the whole read.
    constexpr RecordDesc strict() const {
        // The copy leaves the original description lenient, so the strict and lenient forms can
        // both be used.
        RecordDesc copy = *this;
        copy.deny_unknown = true;
        return copy;
    }
};

template <class T, class... Fields>
constexpr auto record(std::string_view name, Fields... fields) {
    // read_record marks each field it has seen as one bit of a std::uint64_t, indexed by field
    // position, so more than 64 fields could not be tracked.
    static_assert(sizeof...(Fields) <= 64, "a record holds at most 64 fields");
    return RecordDesc<T, Fields...>{name, std::tuple<Fields...>{fields...}};
}

// A variant without fields: written as its bare name.
template <class T>
struct UnitDesc {
    std::string_view name;
};

template <class T>
constexpr auto unit(std::string_view name) {
    return UnitDesc<T>{name};
}

// A variant holding one unnamed value: written as {"Name":value}.
template <class T, class Member, class C>
struct NewtypeDesc {
    std::string_view name;
    Member T::*member;
};

template <class T, class C = void, class Member>
constexpr auto newtype(std::string_view name, Member T::*member) {
    using Chosen = std::conditional_t<std::is_void_v<C>, Codec<Member>, C>;
    // C is chosen the same way as in field(): void means Codec<Member>.
    return NewtypeDesc<T, Member, Chosen>{name, member};
}

template <class V, class... Alternatives>
struct VariantDesc {
    std::string_view name;
    std::tuple<Alternatives...> alternatives;
};

template <class V, class... Alternatives>
constexpr auto tagged_union(std::string_view name, Alternatives... alternatives) {
    static_assert(std::variant_size_v<V> == sizeof...(Alternatives),
                  "one description per alternative, in the order of the variant");
    return VariantDesc<V, Alternatives...>{name, std::tuple<Alternatives...>{alternatives...}};
}

template <class E, std::size_t N>
struct EnumDesc {
    std::string_view name;
    std::array<std::pair<E, std::string_view>, N> names;
};

template <class E, std::size_t N>
constexpr auto enumeration(std::string_view name,
                           const std::pair<E, std::string_view> (&names)[N]) {
    EnumDesc<E, N> desc{name, {}};
    // write() uses the first entry whose value matches, so a value listed twice is always written
    // under its earlier name.
    for (std::size_t i = 0; i < N; ++i) desc.names[i] = names[i];
    return desc;
}

// The requires-expression only checks that the call compiles. Each concept selects one of the
// Codec specializations below.
template <class T>
concept DescribedRecord = requires {
    json_record(std::type_identity<T>{});
};
template <class T>
concept DescribedEnum = requires {
    json_enum(std::type_identity<T>{});
};
template <class T>
concept DescribedVariant = requires {
    json_variant(std::type_identity<T>{});
};

// ---- Reading and writing records -----------------------------------------------------------

namespace detail {

// The words that name a record in messages: "struct Name" or "struct variant Owner::Name".
struct Expecting {
    std::string_view kind;
    std::string_view owner;
    std::string_view name;

    // An empty owner drops the "::" part: kind "struct" and name "Point" give "struct Point".
    std::string text() const {
        std::string out(kind);
        out += ' ';
        if (!owner.empty()) {
            out += owner;
            out += "::";
        }
        out += name;
        return out;
    }

    // For example, "struct Point with 1 element" or "struct Point with 3 elements".
    std::string with_length(std::size_t fields) const {
        return text() + " with " + std::to_string(fields) +
               (fields == 1 ? " element" : " elements");
    }
};

template <class Tuple, class Fn, std::size_t... I>
bool at_index(const Tuple& tuple, std::size_t index, Fn&& fn, std::index_sequence<I...>) {
    bool result = false;
    (void)((index == I ? (result = fn(std::get<I>(tuple)), true) : false) || ...);
    return result;
}

// Calls fn(element) for the tuple element at a run-time index.
template <class... Ts, class Fn>
bool at_index(const std::tuple<Ts...>& tuple, std::size_t index, Fn&& fn) {
    return at_index(tuple, index, std::forward<Fn>(fn), std::index_sequence_for<Ts...>{});
}

// The position of the element whose name equals `name`, or the tuple's size.
template <class... Ts>
std::size_t find_name(const std::tuple<Ts...>& tuple, std::string_view name) {
    // Starts at the tuple size, which means not found. The fold stops at the first match, so the
    // earlier of two equal names wins. For names (x, y, z) and "y": x fails and i becomes 1, then
    // y matches and found is 1.
    std::size_t found = sizeof...(Ts);
    std::apply(
        [&](const auto&... item) {
            std::size_t i = 0;
            (void)((item.name == name ? (found = i, true) : (++i, false)) || ...);
        },
        tuple);
    return found;
}

template <class... Ts>
std::array<std::string_view, sizeof...(Ts)> names_of(const std::tuple<Ts...>& tuple) {
    // The names come out in tuple order, so a name's position in the array equals its field or
    // alternative index.
    return std::apply([](const auto&... item) { return std::array{item.name...}; }, tuple);
}

// Object form accepts fields in any order, skips unknown keys unless the description is strict,
// and refuses repeated keys. Fields left unseen are then settled in declaration order. Array form
// reads fields by position, and a short array settles the remaining fields with in_array set. Any
// other kind of value fails with a message naming the record.
template <class T, class... Fields>
bool read_record(Reader& r, T& out, const RecordDesc<T, Fields...>& desc,
                 const Expecting& expecting) {
    constexpr std::size_t kCount = sizeof...(Fields);
    const Kind kind = r.peek();
    if (kind == Kind::object) {
        if (!r.begin_object()) return false;
        std::uint64_t seen = 0;
        std::string_view key;
        for (bool first = true;; first = false) {
            const auto step = r.next_key(first, key);
            if (step == Reader::Step::error) return false;
            if (step == Reader::Step::end) break;
            const std::size_t index = find_name(desc.fields, key);
            if (index == kCount) {
                if (desc.deny_unknown) {
                    // std::array{} with no elements cannot deduce its type, so a record without
                    // fields passes an empty list of names instead.
                    if constexpr (kCount == 0) {
                        return r.fail_value(message::unknown_field(key, {}));
                    } else {
                        return r.fail_value(message::unknown_field(key, names_of(desc.fields)));
                    }
                }
                // The unknown member's value is still consumed, so the reader stops at the next
                // key.
                if (!r.expect_colon() || !r.skip_value()) return false;
                continue;
            }
            // The duplicate check comes before the colon. For example, a second "x" where x is
            // field 0 finds bit 0 already set.
            if ((seen >> index) & 1U) return r.fail_value(message::duplicate_field(key));
            if (!r.expect_colon()) return false;
            std::string_view name;
            // The lambda records the name because each tuple element has its own type. On failure,
            // the name is added to the error path of the nested error.
            if (!at_index(desc.fields, index, [&](const auto& f) {
                    name = f.name;
                    return f.read(r, out);
                })) {
                r.add_error_step(std::string(name));
                return false;
            }
            // The bit is set only after a successful read.
            seen |= std::uint64_t{1} << index;
        }
        // Runs only after the closing brace, so the first required field that is missing, in
        // declaration order, is the one reported.
        for (std::size_t i = 0; i < kCount; ++i) {
            if ((seen >> i) & 1U) continue;
            std::string_view missing;
            const bool settled = at_index(desc.fields, i, [&](const auto& f) {
                missing = f.name;
                return f.absent(out, false);
            });
            if (!settled) return r.fail_value(message::missing_field(missing));
        }
        return true;
    }
    if (kind == Kind::array) {
        if (!r.begin_array()) return false;
        if constexpr (kCount == 0) {
            return r.end_array_exact();
        }
        for (std::size_t i = 0; i < kCount; ++i) {
            const auto step = r.next_element(i == 0);
            if (step == Reader::Step::error) return false;
            // The array ended after i elements, so fields i onward must settle. For example, with
            // 3 fields and [1], i is 1. If field 1 has no fallback, the message is built from 1
            // and "struct P with 3 elements".
            if (step == Reader::Step::end) {
                for (std::size_t j = i; j < kCount; ++j) {
                    if (!at_index(desc.fields, j,
                                  [&](const auto& f) { return f.absent(out, true); })) {
                        return r.fail_value(
                            message::invalid_length(i, expecting.with_length(kCount)));
                    }
                }
                return true;
            }
            std::string_view name;
            if (!at_index(desc.fields, i, [&](const auto& f) {
                    name = f.name;
                    return f.read(r, out);
                })) {
                r.add_error_step(std::string(name));
                return false;
            }
        }
        return r.end_array_exact();
    }
    return r.fail_invalid_type(expecting.text());
}

// Always writes the object form, with every field in declaration order. Fallbacks and deny_unknown
// play no part in writing.
template <class T, class... Fields>
void write_fields(Writer& w, const T& value, const RecordDesc<T, Fields...>& desc) {
    w.begin_object();
    std::apply([&](const auto&... f) { (f.write(w, value), ...); }, desc.fields);
    w.end_object();
}

// Reads a variant name given as a bare string or as the one key of an object. Answers the
// position of the name, sets `in_object` and leaves the reader after the colon in the object
// form; answers `names.size()` after an error.
std::size_t read_variant_name(Reader& r, std::span<const std::string_view> names, bool& in_object);

}  // namespace detail

template <DescribedRecord T>
struct Codec<T> {
    static const auto& desc() {
        // Built on the first call and shared by every later call.
        static const auto d = json_record(std::type_identity<T>{});
        return d;
    }
    static std::string expecting() { return detail::Expecting{"struct", {}, desc().name}.text(); }
    static bool read(Reader& r, T& out) {
        // The empty owner makes messages read "struct Name".
        return detail::read_record(r, out, desc(), {"struct", {}, desc().name});
    }
    static void write(Writer& w, const T& value) { detail::write_fields(w, value, desc()); }
};

// ---- Enumerations of named values ------------------------------------------------------------

template <DescribedEnum E>
struct Codec<E> {
    static const auto& desc() {
        static const auto d = json_enum(std::type_identity<E>{});
        return d;
    }
    static const auto& names() {
        // Only the strings are kept, in description order, so read_variant_name can take them as a
        // span and its answer indexes desc().names directly.
        static const auto n = [] {
            std::array<std::string_view, std::tuple_size_v<decltype(desc().names)>> out{};
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = desc().names[i].second;
            return out;
        }();
        return n;
    }
    static std::string expecting() { return "enum " + std::string(desc().name); }
    // Accepts "a" or {"a":null}. In object form the value must be null and the object must close
    // after it, so {"a":1} fails with an invalid-type error that expects a unit.
    static bool read(Reader& r, E& out) {
        bool in_object = false;
        const std::size_t index = detail::read_variant_name(r, names(), in_object);
        // A position equal to the count means read_variant_name has already reported the error.
        if (index >= names().size()) return false;
        out = desc().names[index].first;
        if (!in_object) return true;
        if (r.peek() != Kind::null) return r.fail_invalid_type(expected::kUnit);
        return r.read_null() && r.end_object_exact();
    }
    static void write(Writer& w, E value) {
        // Linear scan over the declared pairs. A value that appears in no pair falls through to
        // the null below.
        for (const auto& [item, name] : desc().names) {
            if (item == value) {
                w.string(name);
                return;
            }
        }
        w.null();  // not a declared value: nothing names it
    }
};

// ---- Tagged unions ---------------------------------------------------------------------------

namespace detail {

// Left without a definition, so a description of any other kind fails to compile.
template <class V, class Alt>
struct AlternativeCodec;

template <class V, class T>
struct AlternativeCodec<V, UnitDesc<T>> {
    template <std::size_t I>
    static bool read_bare(Reader&, V& out, const UnitDesc<T>&) {
        // The bare-name form needs no body, so the alternative is just default-constructed.
        out.template emplace<I>();
        return true;
    }
    template <std::size_t I>
    static bool read_body(Reader& r, V& out, const UnitDesc<T>&, std::string_view) {
        // In object form a unit alternative must carry null, as in {"Name":null}.
        if (r.peek() != Kind::null) return r.fail_invalid_type(expected::kUnit);
        out.template emplace<I>();
        // emplace runs before read_null, so if read_null fails, out already holds the new
        // alternative.
        return r.read_null();
    }
    static void write(Writer& w, const T&, const UnitDesc<T>& desc) { w.string(desc.name); }
};

template <class V, class T, class... Fields>
struct AlternativeCodec<V, RecordDesc<T, Fields...>> {
    using Desc = RecordDesc<T, Fields...>;
    template <std::size_t I>
    static bool read_bare(Reader& r, V&, const Desc&) {
        // A struct alternative always needs a body, so a bare name is refused.
        return r.fail_value(message::invalid_type(found::kUnitVariant, expected::kStructVariant));
    }
    template <std::size_t I>
    static bool read_body(Reader& r, V& out, const Desc& desc, std::string_view owner) {
        // The alternative is constructed first and its fields are read into it in place. The owner
        // makes messages read "struct variant Owner::Name".
        T& value = out.template emplace<I>();
        return read_record(r, value, desc, {expected::kStructVariant, owner, desc.name});
    }
    // Written as {"Name":{...fields...}}.
    static void write(Writer& w, const T& value, const Desc& desc) {
        w.begin_object();
        w.key(desc.name);
        write_fields(w, value, desc);
        w.end_object();
    }
};

template <class V, class T, class Member, class C>
struct AlternativeCodec<V, NewtypeDesc<T, Member, C>> {
    using Desc = NewtypeDesc<T, Member, C>;
    template <std::size_t I>
    static bool read_bare(Reader& r, V&, const Desc&) {
        return r.fail_value(message::invalid_type(found::kUnitVariant, expected::kNewtypeVariant));
    }
    template <std::size_t I>
    static bool read_body(Reader& r, V& out, const Desc& desc, std::string_view) {
        // Only the named member is read; the other members of T keep the values they were
        // constructed with.
        T& value = out.template emplace<I>();
        return C::read(r, value.*desc.member);
    }
    static void write(Writer& w, const T& value, const Desc& desc) {
        w.begin_object();
        w.key(desc.name);
        C::write(w, value.*desc.member);
        w.end_object();
    }
};

}  // namespace detail

template <DescribedVariant V>
struct Codec<V> {
    static const auto& desc() {
        static const auto d = json_variant(std::type_identity<V>{});
        return d;
    }
    static const auto& names() {
        static const auto n = detail::names_of(desc().alternatives);
        return n;
    }
    // Tagged unions are described in messages as "enum Name", the same as enumerations.
    static std::string expecting() { return "enum " + std::string(desc().name); }

    static bool read(Reader& r, V& out) {
        bool in_object = false;
        const std::size_t index = detail::read_variant_name(r, names(), in_object);
        if (index >= names().size()) return false;
        return dispatch(index, [&]<std::size_t I>(const auto& alt) {
            using Alt = std::remove_cvref_t<decltype(alt)>;
            using AC = detail::AlternativeCodec<V, Alt>;
            // Without an object, only a unit alternative succeeds. With one, the body must be
            // followed by the closing brace of the single-key object.
            if (!in_object) return AC::template read_bare<I>(r, out, alt);
            return AC::template read_body<I>(r, out, alt, desc().name) && r.end_object_exact();
        });
    }

    static void write(Writer& w, const V& value) {
        // value.index() matches the description position because of the order checked in
        // tagged_union. A variant that is valueless by exception has index variant_npos, which
        // matches no I, so nothing is written.
        dispatch(value.index(), [&]<std::size_t I>(const auto& alt) {
            using Alt = std::remove_cvref_t<decltype(alt)>;
            detail::AlternativeCodec<V, Alt>::write(w, std::get<I>(value), alt);
            return true;
        });
    }

  private:
    template <class Fn>
    static bool dispatch(std::size_t index, Fn&& fn) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool result = false;
            (void)((index == I
                        ? (result = fn.template operator()<I>(std::get<I>(desc().alternatives)),
                           true)
                        : false) ||
                   ...);
            return result;
        }
        (std::make_index_sequence<std::variant_size_v<V>>{});
    }
};

}  // namespace mirn::json
