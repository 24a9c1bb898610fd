/*
 * Tests that records marked strict refuse unknown, repeated and missing members with errors naming
 * the member and its line and column, while still reading known members in any order and in both
 * the object and the positional array form. Each sample type gets a json_record or json_variant
 * overload on std::type_identity that declares its fields and, for some, strictness. Grant is the
 * main subject. Single and Empty show how the error wording changes with the number of fields.
 * Holder and Step show that strictness travels with the inner record, whether it sits in a lenient
 * record or in a tagged union.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "json/json.hpp"

namespace strict_sample {

// The defaulted == lets the tests compare a whole read result with EXPECT_EQ.
struct Grant {
    std::string app;
    std::uint32_t level = 0;
    std::optional<std::string> note;
    friend bool operator==(const Grant&, const Grant&) = default;
};

inline auto json_record(std::type_identity<Grant>) {
    using namespace mirn::json;
    // The declared order app, level, note is the order listed in "expected one of" errors, the
    // order of keys in written output, and the position each value takes in the array form.
    return record<Grant>("Grant", field("app", &Grant::app), field("level", &Grant::level),
                         field("note", &Grant::note))
        .strict();
}

struct Single {
    bool on = false;
    friend bool operator==(const Single&, const Single&) = default;
};

constexpr auto json_record(std::type_identity<Single>) {
    using namespace mirn::json;
    // With only one field, an unknown-member error reads "expected `on`" rather than "expected one
    // of".
    return record<Single>("Single", field("on", &Single::on).or_value(false)).strict();
}

struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
};

constexpr auto json_record(std::type_identity<Empty>) {
    // A strict record with no fields rejects every member, and its error says "there are no
    // fields".
    return mirn::json::record<Empty>("Empty").strict();
}

// A lenient record holding a strict one: strictness belongs to the record that declares it.
struct Holder {
    Grant grant;
    friend bool operator==(const Holder&, const Holder&) = default;
};

inline auto json_record(std::type_identity<Holder>) {
    using namespace mirn::json;
    // No strict() here, so Holder skips members it does not know, while the Grant inside it still
    // refuses its own.
    return record<Holder>("Holder", field("grant", &Holder::grant));
}

struct Stop {
    friend bool operator==(const Stop&, const Stop&) = default;
};
struct Go {
    std::string to;
    friend bool operator==(const Go&, const Go&) = default;
};
using Step = std::variant<Stop, Go>;

inline auto json_variant(std::type_identity<Step>) {
    using namespace mirn::json;
    // The variant is an object keyed by the alternative name, as in {"Go":{"to":"a"}}, and
    // strict() on Go applies inside that object.
    return tagged_union<Step>("Step", unit<Stop>("Stop"),
                              record<Go>("Go", field("to", &Go::to)).strict());
}

}  // namespace strict_sample

namespace mirn::json {
namespace {

using strict_sample::Grant;

template <class T>
std::string error_of(std::string_view input) {
    const auto value = read<T>(input);
    return value ? std::string() : value.error().message;
}

TEST(StrictRecord, ReadsKnownMembersInAnyOrderAndBothForms) {
    const Grant expected{"mail", 2, std::nullopt};
    // A null note and an absent note both read as nullopt, and the array form fills the fields by
    // position.
    for (const std::string_view input :
         {R"({"app":"mail","level":2})", R"({"level":2,"note":null,"app":"mail"})",
          R"(["mail",2,null])"}) {
        const auto grant = read<Grant>(input);
        ASSERT_TRUE(grant.has_value()) << input << ": " << grant.error().message;
        EXPECT_EQ(*grant, expected) << input;
    }
    // Writing always uses the object form, with the keys in declaration order.
    EXPECT_EQ(write(Grant{"a", 1, "n"}), R"({"app":"a","level":1,"note":"n"})");
}

// The reported column is 1-based and points at the closing quote of the offending key: in
// {"App":... it is 6, because { is 1, the opening quote is 2 and A, p, p are 3 to 5. A missing
// field points at the closing brace instead, as column 11 in {"app":"a"}. An unknown first key
// fails at column 4 before its nested value is read. A key repeated while unknown fails at its
// first sighting, so the duplicate check never runs.
TEST(StrictRecord, RefusesUnknownRepeatedAndMissingMembersNamingThem) {
    const struct {
        const char* name;
        std::string error;
        std::string expected;
    } cases[] = {
        {"unknown member, three fields",
         error_of<Grant>(R"({"app":"mail","level":2,"extra":true})"),
         "unknown field `extra`, expected one of `app`, `level`, `note` at line 1 column 31"},
        {"unknown member first, before anything is read",
         error_of<Grant>(R"({"x":{"deep":[1,2]},"app":"a","level":1})"),
         "unknown field `x`, expected one of `app`, `level`, `note` at line 1 column 4"},
        {"case counts", error_of<Grant>(R"({"App":"mail","level":2})"),
         "unknown field `App`, expected one of `app`, `level`, `note` at line 1 column 6"},
        {"unknown member on the second line", error_of<Grant>("{\"app\":\"mail\",\n \"lvl\":2}"),
         "unknown field `lvl`, expected one of `app`, `level`, `note` at line 2 column 6"},
        {"one field", error_of<strict_sample::Single>(R"({"on":true,"off":false})"),
         "unknown field `off`, expected `on` at line 1 column 16"},
        {"no fields", error_of<strict_sample::Empty>(R"({"any":1})"),
         "unknown field `any`, there are no fields at line 1 column 6"},
        {"repeated member", error_of<Grant>(R"({"app":"a","level":1,"app":"b"})"),
         "duplicate field `app` at line 1 column 26"},
        {"repeated unknown member is unknown at its first sight",
         error_of<Grant>(R"({"app":"a","z":1,"z":1,"level":1})"),
         "unknown field `z`, expected one of `app`, `level`, `note` at line 1 column 14"},
        {"missing member", error_of<Grant>(R"({"app":"a"})"),
         "missing field `level` at line 1 column 11"},
        {"nested strict record inside a lenient one",
         error_of<strict_sample::Holder>(R"({"other":1,"grant":{"app":"a","level":1,"x":0}})"),
         "unknown field `x`, expected one of `app`, `level`, `note` at line 1 column 43"},
        {"strict record variant", error_of<strict_sample::Step>(R"({"Go":{"to":"a","by":1}})"),
         "unknown field `by`, expected `to` at line 1 column 20"},
        {"lenient holder skips its own unknown member",
         error_of<strict_sample::Holder>(R"({"other":1,"grant":{"app":"a","level":1}})"), ""},
    };
    // Each row already holds the actual error computed when the table was built, so the loop only
    // compares strings.
    for (const auto& c : cases) EXPECT_EQ(c.error, c.expected) << c.name;
}

}  // namespace
}  // namespace mirn::json
