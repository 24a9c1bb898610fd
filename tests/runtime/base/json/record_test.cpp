/*
 * Tests the mapping between C++ types and JSON that json_enum, json_record and json_variant hooks
 * declare for the sample types. It covers writing in declaration order, reading from object or
 * array form with unknown members skipped, fallbacks for absent members, the wording and column of
 * each refusal, member paths from read_located, and tagged unions. Each hook takes
 * std::type_identity of its type and sits in that type's namespace, where argument-dependent
 * lookup on the type can find it. An object's members are matched by name in any order, while the
 * array form takes them by position in declaration order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/debug_text.hpp"
#include "json/json.hpp"

namespace sample {

enum class Side : std::uint8_t { left, right };

// Each enumerator is written as its name string. Reading also accepts {"Right":null}, names are
// case-sensitive, and a refusal lists both names.
constexpr auto json_enum(std::type_identity<Side>) {
    return mirn::json::enumeration<Side>("Side", {{Side::left, "Left"}, {Side::right, "Right"}});
}

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

constexpr auto json_record(std::type_identity<Size>) {
    using namespace mirn::json;
    // This field order fixes both the written order and the positions in the array form.
    return record<Size>("Size", field("width", &Size::width), field("height", &Size::height));
}

// Ten fields, so the array form needs ten elements; size is optional, so an object may leave it
// out, and it is written as null when empty.
struct Panel {
    bool shown = false;
    std::string title;
    std::uint64_t serial = 0;
    std::size_t slot = 0;
    std::int64_t offset = 0;
    double scale = 0.0;
    std::optional<Size> size;
    Side side = Side::left;
    std::vector<std::string> tags;
    std::map<std::string, std::uint8_t, std::less<>> levels;
    friend bool operator==(const Panel&, const Panel&) = default;
};

inline auto json_record(std::type_identity<Panel>) {
    using namespace mirn::json;
    // slot goes through UsizeCodec, so its errors say usize. The u8 values of levels refuse 256,
    // and its keys must not repeat.
    return record<Panel>("Panel", field("shown", &Panel::shown), field("title", &Panel::title),
                         field("serial", &Panel::serial), field<UsizeCodec>("slot", &Panel::slot),
                         field("offset", &Panel::offset), field("scale", &Panel::scale),
                         field("size", &Panel::size), field("side", &Panel::side),
                         field("tags", &Panel::tags), field("levels", &Panel::levels));
}

// A record whose absent members take values of their own.
struct Prefs {
    bool dim = false;
    // Falls back to 0.5 when absent; a value beyond single precision is refused.
    float volume = 0.0f;
    std::optional<std::string> theme;
    friend bool operator==(const Prefs&, const Prefs&) = default;
};

inline auto json_record(std::type_identity<Prefs>) {
    using namespace mirn::json;
    return record<Prefs>("Prefs", field("dim", &Prefs::dim),
                         field("volume", &Prefs::volume).or_value(0.5f),
                         field("theme", &Prefs::theme).or_value(std::nullopt));
}

// A tagged union with a unit, a record and a newtype variant.
struct Stop {
    // A unit variant, written as the bare string "Stop".
    friend bool operator==(const Stop&, const Stop&) = default;
};
// Written as a one-key object around the record; the object form may leave speed out.
struct Move {
    std::string to;
    std::optional<std::uint32_t> speed;
    friend bool operator==(const Move&, const Move&) = default;
};
// A newtype variant, written as its name over the number alone, as in {"Wait":0.25}.
struct Wait {
    double seconds = 0.0;
    friend bool operator==(const Wait&, const Wait&) = default;
};
using Command = std::variant<Stop, Move, Wait>;

inline auto json_variant(std::type_identity<Command>) {
    using namespace mirn::json;
    // The alternatives follow the variant's order, and an unknown-variant message names them in
    // that order.
    return tagged_union<Command>(
        "Command", unit<Stop>("Stop"),
        record<Move>("Move", field("to", &Move::to), field("speed", &Move::speed)),
        newtype<Wait>("Wait", &Wait::seconds));
}

}  // namespace sample

namespace mirn::json {
namespace {

using sample::Command;
using sample::Panel;

// Holds the extremes of each integer type, an escaped quote, a nested record, an enum name, a list
// and a map, written compactly in declaration order so that write must reproduce it exactly.
const std::string kFullPanel =
    R"({"shown":true,"title":"Main \"one\"","serial":18446744073709551615,"slot":3,)"
    R"("offset":-9223372036854775808,"scale":1.5,"size":{"width":1920,"height":1080},)"
    R"("side":"Right","tags":["a","b"],"levels":{"x":255}})";

TEST(Record, WritesEveryFieldInDeclarationOrderAndReadsBack) {
    const auto panel = read<Panel>(kFullPanel);
    ASSERT_TRUE(panel.has_value()) << panel.error().message;
    EXPECT_EQ(panel->title, "Main \"one\"");
    EXPECT_EQ(panel->offset, INT64_MIN);
    EXPECT_EQ(panel->size, (sample::Size{1920, 1080}));
    EXPECT_EQ(panel->side, sample::Side::right);
    // Reading and then writing gives back the very same text.
    EXPECT_EQ(write(*panel), kFullPanel);

    Panel empty;
    // A default Panel still writes every field: the empty optional as null and the double as 0.0,
    // with its fraction.
    EXPECT_EQ(write(empty),
              R"({"shown":false,"title":"","serial":0,"slot":0,"offset":0,"scale":0.0,)"
              R"("size":null,"side":"Left","tags":[],"levels":{}})");
}

struct RecordCase {
    const char* name;
    std::string input;
    std::string error;  // empty: reads like kFullPanel
};

TEST(Record, AcceptsOtherFormsOfTheSameValue) {
    // Forms that must read as the same Panel: members in any order with spaces, the enum as a
    // one-key object, the nested record as an array, and unknown members of any shape at any
    // level, including a string that holds "]}" and so must be skipped by parsing it.
    const RecordCase cases[] = {
        {"members in another order, spaced",
         R"( { "levels" : {"x":255}, "side":{"Right":null}, "tags":["a","b"],)"
         R"( "size":[1920,1080], "scale":1.5, "offset":-9223372036854775808, "slot":3,)"
         R"( "serial":18446744073709551615, "title":"Main \"one\"", "shown":true } )",
         ""},
        {"unknown members of any shape skipped",
         R"({"extra":[1,{"a":[null,"]}"]},-0.5e3],"shown":true,"title":"Main \"one\"",)"
         R"("serial":18446744073709551615,"slot":3,"offset":-9223372036854775808,)"
         R"("scale":1.5,"size":{"height":1080,"width":1920,"depth":32},"side":"Right",)"
         R"("tags":["a","b"],"levels":{"x":255},"z":{}})",
         ""},
        {"array form",
         R"([true,"Main \"one\"",18446744073709551615,3,-9223372036854775808,1.5,)"
         R"([1920,1080],"Right",["a","b"],{"x":255}])",
         ""},
    };
    // The reference is the canonical text, read back.
    const auto expected = read<Panel>(kFullPanel);
    ASSERT_TRUE(expected.has_value());
    for (const auto& c : cases) {
        const auto panel = read<Panel>(c.input);
        ASSERT_TRUE(panel.has_value()) << c.name << ": " << panel.error().message;
        EXPECT_EQ(*panel, *expected) << c.name;
    }
}

// kFullPanel with the value of member `name` replaced by the text `json`.
std::string panel_with(const std::string& name, const std::string& json) {
    const auto tree = read<Value>(kFullPanel);
    std::string out = "{";
    for (const auto& [key, value] : *tree->as_object()) {
        if (out.size() > 1) out += ',';
        out += '"' + key + "\":" + (key == name ? json : write(value));
    }
    return out + "}";
}

TEST(Record, RefusesWithTheMessageForms) {
    // A column falls where the fault becomes known: the closing brace for a missing field (the
    // 14th byte of {"shown":true}), the closing quote of a repeated key (21 in
    // {"shown":true,"shown"), and otherwise the end of the refused value. A number is described by
    // its value, so 1e2 shows as 100.0; past 64 bits it becomes a float, while one just beyond i64
    // stays an integer out of range. A nested array that is too long is reported as trailing
    // characters.
    const RecordCase cases[] = {
        {"missing field", R"({"shown":true})", "missing field `title` at line 1 column 14"},
        {"missing optional field is no error",
         R"({"shown":true,"title":"","serial":0,"slot":0,)"
         R"("offset":0,"scale":0,"side":"Left","tags":[],)"
         R"("levels":{}})",
         ""},
        {"duplicate field", R"({"shown":true,"shown":false})",
         "duplicate field `shown` at line 1 column 21"},
        {"string for boolean", R"({"shown":"yes"})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 14"},
        {"null for text", R"({"shown":true,"title":null})",
         "invalid type: null, expected a string at line 1 column 26"},
        {"map for integer", panel_with("serial", R"({"a":1})"),
         "invalid type: map, expected u64 at line 1 column 47"},
        {"negative unsigned", panel_with("slot", "-1"),
         "invalid value: integer `-1`, expected usize at line 1 column 76"},
        {"fraction for integer", panel_with("slot", "2.0"),
         "invalid type: floating point `2.0`, expected usize at line 1 column 77"},
        {"exponent for integer", panel_with("slot", "1e2"),
         "invalid type: floating point `100.0`, expected usize at line 1 column 77"},
        {"beyond 64 bits", panel_with("serial", "18446744073709551616"),
         "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 "
         "column 66"},
        {"beyond i64", panel_with("offset", "9223372036854775808"),
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 104"},
        {"beyond u8 in a map", panel_with("levels", R"({"x":256})"),
         "invalid value: integer `256`, expected u8 at line 1 column 203"},
        {"null for float", panel_with("scale", "null"),
         "invalid type: null, expected f64 at line 1 column 118"},
        {"unknown enum name", panel_with("side", R"("right")"),
         "unknown variant `right`, expected `Left` or `Right` at line 1 column 168"},
        {"enum object with a value", panel_with("side", R"({"Right":1})"),
         "invalid type: integer `1`, expected unit at line 1 column 171"},
        {"nested record missing field", panel_with("size", R"({"width":1})"),
         "missing field `height` at line 1 column 136"},
        {"short array", R"([true,"t"])",
         "invalid length 2, expected struct Panel with 10 elements at line 1 column 10"},
        {"short nested array", panel_with("size", "[1]"),
         "invalid length 1, expected struct Size with 2 elements at line 1 column 128"},
        {"long nested array", panel_with("size", "[1,2,3]"),
         "trailing characters at line 1 column 131"},
        {"trailing comma in nested array", panel_with("size", "[1,2,]"),
         "trailing comma at line 1 column 131"},
        {"list of numbers for list of text", panel_with("tags", "[1]"),
         "invalid type: integer `1`, expected a string at line 1 column 178"},
        {"string for record", R"("Panel")",
         "invalid type: string \"Panel\", expected struct Panel at line 1 column 7"},
        {"repeated map key", panel_with("levels", R"({"x":1,"x":2})"),
         "duplicate field `x` at line 1 column 205"},
        {"content after the record", kFullPanel + " {}",
         "trailing characters at line 1 column 207"},
    };
    // A case with an empty error must read, and continue skips the message checks.
    for (const auto& c : cases) {
        const auto panel = read<Panel>(c.input);
        if (c.error.empty()) {
            EXPECT_TRUE(panel.has_value()) << c.name << ": " << panel.error().message;
            continue;
        }
        ASSERT_FALSE(panel.has_value()) << c.name;
        EXPECT_EQ(panel.error().message, c.error) << c.name << "\n  input: " << c.input;
    }
}

TEST(Record, AFailedReadTellsWhichMemberItRefused) {
    // Shadows the file's RecordCase, with a path and a bare reason in place of the full message.
    struct RecordCase {
        const char* name;
        std::string input;
        std::string path;
        std::string reason;
    };
    // Paths join member names and map keys with dots and put sequence indices in brackets. A
    // missing member names the record that lacks it, an array-form position names its field, and a
    // fault in the document itself gives an empty path.
    const RecordCase cases[] = {
        {"member of the wrong type", R"({"shown": "yes"})", "shown",
         R"(invalid type: string "yes", expected a boolean)"},
        {"inside a nested record", R"({"size": {"width": 1, "height": -2}})", "size.height",
         "invalid value: integer `-2`, expected u32"},
        {"an element of a sequence", R"({"tags": ["a", 7]})", "tags[1]",
         "invalid type: integer `7`, expected a string"},
        {"a value of a map", R"({"levels": {"low": 1, "high": 300}})", "levels.high",
         "invalid value: integer `300`, expected u8"},
        {"a missing member names its record", R"({"size": {"width": 1}})", "size",
         "missing field `height`"},
        {"the array form names the field", "[true, 5]", "title",
         "invalid type: integer `5`, expected a string"},
        {"the document itself", "7", "", "invalid type: integer `7`, expected struct Panel"},
    };
    for (const RecordCase& c : cases) {
        const auto panel = read_located<Panel>(c.input);
        ASSERT_FALSE(panel.has_value()) << c.name;
        EXPECT_EQ(panel.error().path, c.path) << c.name;
        EXPECT_EQ(panel.error().error.reason, c.reason) << c.name;
        // The plain read fails with the same error, so locating adds only the path.
        EXPECT_EQ(read<Panel>(c.input).error(), panel.error().error) << c.name;
    }
}

TEST(Record, DeeplyNestedUnknownMemberIsSkippedWithoutTheBudget) {
    constexpr std::size_t kDepth = 100'000;
    std::string deep;
    // Every other step opens {"k":[, so 50,000 pairs make 100,000 nested containers, far past the
    // 128 budget, inside a member Size does not know.
    for (std::size_t i = 0; i < kDepth; ++i) deep += i % 2 == 0 ? "{\"k\":[" : "";
    deep += "1";
    for (std::size_t i = 0; i < kDepth; ++i) deep += i % 2 == 0 ? "]}" : "";
    std::string lists = std::string(kDepth, '[') + std::string(kDepth, ']');

    // Unknown members are skipped without spending the nesting budget, and the known members
    // around them still read.
    const auto size = read<sample::Size>(R"({"deep":)" + deep + R"(,"width":1,"lists":)" + lists +
                                         R"(,"height":2})");
    ASSERT_TRUE(size.has_value()) << size.error().message;
    EXPECT_EQ(*size, (sample::Size{1, 2}));

    // Skipping still checks the syntax: an unclosed list and a missing closing bracket are both
    // refused.
    const auto unclosed = read<sample::Size>(R"({"deep":)" + std::string(kDepth, '['));
    ASSERT_FALSE(unclosed.has_value());
    EXPECT_EQ(unclosed.error().reason, "EOF while parsing a list");

    const auto malformed = read<sample::Size>(R"({"deep":)" + std::string(kDepth, '[') + "1}");
    ASSERT_FALSE(malformed.has_value());
    EXPECT_EQ(malformed.error().reason, "expected `,` or `]`");
}

TEST(Record, FallbacksFillAbsentMembersInBothForms) {
    // An integer 1 reads as float 1.0, members may come in any order, and a refused float is shown
    // in exponent form, as 1e+300.
    const struct {
        const char* name;
        std::string input;
        std::optional<sample::Prefs> expected;
        std::string error;
    } cases[] = {
        {"object with only the required member", R"({"dim":true})",
         sample::Prefs{true, 0.5f, std::nullopt}, ""},
        {"array stopping early", "[true]", sample::Prefs{true, 0.5f, std::nullopt}, ""},
        {"empty array", "[]", std::nullopt,
         "invalid length 0, expected struct Prefs with 3 elements at line 1 column 2"},
        {"float beyond single precision", R"({"dim":true,"volume":1e300})", std::nullopt,
         "invalid value: floating point `1e+300`, expected f32 at line 1 column 26"},
        {"all members", R"({"theme":"dark","volume":1,"dim":false})",
         sample::Prefs{false, 1.0f, "dark"}, ""},
    };
    for (const auto& c : cases) {
        const auto prefs = read<sample::Prefs>(c.input);
        if (c.expected) {
            ASSERT_TRUE(prefs.has_value()) << c.name << ": " << prefs.error().message;
            EXPECT_EQ(*prefs, *c.expected) << c.name;
        } else {
            ASSERT_FALSE(prefs.has_value()) << c.name;
            EXPECT_EQ(prefs.error().message, c.error) << c.name;
        }
    }
}

// Each variant shape is written, read back and shown in debug text: a unit as a bare string, a
// record inside a one-key object, and a newtype as its inner value under its name. An empty
// optional shows as None in debug text and as null in JSON.
TEST(TaggedUnion, WritesEachShapeAndReadsItBack) {
    const struct {
        Command command;
        std::string json;
        std::string debug;
    } cases[] = {
        {sample::Stop{}, R"("Stop")", "Stop"},
        {sample::Move{"north\n", 3}, R"({"Move":{"to":"north\n","speed":3}})",
         R"(Move { to: "north\n", speed: Some(3) })"},
        {sample::Move{"", std::nullopt}, R"({"Move":{"to":"","speed":null}})",
         R"(Move { to: "", speed: None })"},
        {sample::Wait{0.25}, R"({"Wait":0.25})", "Wait(0.25)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(write(c.command), c.json);
        EXPECT_EQ(debug_text(c.command), c.debug);
        const auto back = read<Command>(c.json);
        ASSERT_TRUE(back.has_value()) << c.json << ": " << back.error().message;
        EXPECT_EQ(*back, c.command) << c.json;
    }
}

// The reader accepts a unit as {"Stop":null}, a record as an array, a record whose optional member
// is absent from the object form, and an integer for the double. The array form still needs every
// position, optional ones included. An object holds exactly one variant: a second one is refused
// as trailing characters at the comma (column 13), and an empty object is refused at column 2.
TEST(TaggedUnion, ReadsAlternativeFormsAndRefusesOthers) {
    const struct {
        const char* name;
        std::string input;
        std::optional<Command> expected;
        std::string error;
    } cases[] = {
        {"unit as object", R"( {"Stop" : null} )", sample::Stop{}, ""},
        {"record as array", R"({"Move":["x",null]})", sample::Move{"x", std::nullopt}, ""},
        {"optional member absent", R"({"Move":{"to":"x"}})", sample::Move{"x", std::nullopt}, ""},
        {"newtype from integer", R"({"Wait":2})", sample::Wait{2.0}, ""},
        {"array needs the optional position", R"({"Move":["x"]})", std::nullopt,
         "invalid length 1, expected struct variant Command::Move with 2 elements at line 1 "
         "column 13"},
        {"unknown name", R"("stop")", std::nullopt,
         "unknown variant `stop`, expected one of `Stop`, `Move`, `Wait` at line 1 column 6"},
        {"unknown key", R"({"Go":null})", std::nullopt,
         "unknown variant `Go`, expected one of `Stop`, `Move`, `Wait` at line 1 column 5"},
        {"record as bare name", R"("Move")", std::nullopt,
         "invalid type: unit variant, expected struct variant at line 1 column 6"},
        {"newtype as bare name", R"("Wait")", std::nullopt,
         "invalid type: unit variant, expected newtype variant at line 1 column 6"},
        {"unit with a body", R"({"Stop":{}})", std::nullopt,
         "invalid type: map, expected unit at line 1 column 9"},
        {"record body of the wrong kind", R"({"Move":"x"})", std::nullopt,
         "invalid type: string \"x\", expected struct variant Command::Move at line 1 column 11"},
        {"two variants", R"({"Stop":null,"Wait":1})", std::nullopt,
         "trailing characters at line 1 column 13"},
        {"empty object", "{}", std::nullopt, "expected value at line 1 column 2"},
        {"number key", "{1:2}", std::nullopt, "key must be a string at line 1 column 2"},
        {"open object", R"({"Stop":null)", std::nullopt,
         "EOF while parsing an object at line 1 column 12"},
        {"neither string nor object", "[]", std::nullopt, "expected value at line 1 column 1"},
        {"nothing", " ", std::nullopt, "EOF while parsing a value at line 1 column 1"},
        {"newtype of the wrong kind", R"({"Wait":true})", std::nullopt,
         "invalid type: boolean `true`, expected f64 at line 1 column 12"},
    };
    for (const auto& c : cases) {
        const auto command = read<Command>(c.input);
        if (c.expected) {
            ASSERT_TRUE(command.has_value()) << c.name << ": " << command.error().message;
            EXPECT_EQ(*command, *c.expected) << c.name;
        } else {
            ASSERT_FALSE(command.has_value()) << c.name;
            EXPECT_EQ(command.error().message, c.error) << c.name;
        }
    }
}

TEST(TaggedUnion, ValueTreeHasTheStructureOfTheText) {
    // to_value builds the tree that write would print, with the variant name as the key around the
    // record body.
    const Value tree = to_value(Command{sample::Move{"x", 7}});
    const Value* body = tree.find("Move");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(*body->find("to")->as_string(), "x");
    EXPECT_EQ(*body->find("speed")->as_unsigned(), 7u);
    // A NaN has no JSON number, so the tree holds null in its place.
    EXPECT_TRUE(to_value(Command{sample::Wait{std::numeric_limits<double>::quiet_NaN()}})
                    .find("Wait")
                    ->is_null());
}

}  // namespace
}  // namespace mirn::json
