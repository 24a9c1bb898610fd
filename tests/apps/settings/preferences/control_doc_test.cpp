/*
 * Tests the typed readers over a collaborative Document and the helper that makes a Text object.
 * The fixture puts one root entry of each kind the readers tell apart: true, false, signed and
 * unsigned integers, a float, a string, a null, a Text object and a Map. Each reader must answer
 * only for its own kind, and store errors read as absent. ensure_text_object must seed a Text
 * object from a string, keep an existing one, replace any other value, and give the same id when
 * called again.
 */
#include "preferences/control_doc.hpp"

#include <gtest/gtest.h>

namespace settings {
namespace {

using mirn::collab::Document;
using mirn::collab::ObjId;
using mirn::collab::ObjType;
using mirn::collab::ScalarValue;

const ObjId kRoot = ObjId::root();

// One entry of every kind the readers tell apart.
class ControlDocTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(doc.put(kRoot, "flag", true).has_value());
        ASSERT_TRUE(doc.put(kRoot, "off", false).has_value());
        ASSERT_TRUE(doc.put(kRoot, "int", std::int64_t{1}).has_value());
        ASSERT_TRUE(doc.put(kRoot, "uint", std::uint64_t{1}).has_value());
        ASSERT_TRUE(doc.put(kRoot, "float", 0.75).has_value());
        ASSERT_TRUE(doc.put(kRoot, "str", std::string("abc")).has_value());
        ASSERT_TRUE(doc.put(kRoot, "null", mirn::collab::Null{}).has_value());
        text = doc.put_object(kRoot, "text", ObjType::Text).value();
        ASSERT_TRUE(doc.splice_text(text, 0, 0, "typed").has_value());
        ASSERT_TRUE(doc.put_object(kRoot, "map", ObjType::Map).has_value());
    }
    Document doc;
    // This holds the root until SetUp replaces it with the id of the Text object, which the tests
    // use as a parent that is not a map.
    ObjId text = ObjId::root();
};

TEST_F(ControlDocTest, ReadersAnswerOnlyTheirOwnKind) {
    struct Case {
        std::string_view key;
        std::uint8_t boolean;
        std::optional<double> f64;
        std::optional<std::string> str;
        std::optional<std::string> text;
        bool scalar;
    };
    // doc_bool has three states: true, false and absent. Integers are not booleans. doc_str reads
    // only the plain string, while doc_text reads both the string and the Text object. doc_get
    // answers for scalars, null included, but not for objects or missing keys.
    const Case cases[] = {
        {"missing", kDocAbsent, {}, {}, {}, false},   {"flag", kDocTrue, {}, {}, {}, true},
        {"off", kDocFalse, {}, {}, {}, true},         {"int", kDocAbsent, {}, {}, {}, true},
        {"uint", kDocAbsent, {}, {}, {}, true},       {"float", kDocAbsent, 0.75, {}, {}, true},
        {"str", kDocAbsent, {}, "abc", "abc", true},  {"null", kDocAbsent, {}, {}, {}, true},
        {"text", kDocAbsent, {}, {}, "typed", false}, {"map", kDocAbsent, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc_bool(doc, kRoot, c.key), c.boolean) << c.key;
        EXPECT_EQ(doc_f64(doc, kRoot, c.key), c.f64) << c.key;
        EXPECT_EQ(doc_str(doc, kRoot, c.key), c.str) << c.key;
        EXPECT_EQ(doc_text(doc, kRoot, c.key), c.text) << c.key;
        EXPECT_EQ(doc_get(doc, kRoot, c.key).has_value(), c.scalar) << c.key;
    }
}

TEST_F(ControlDocTest, ReadersTreatStoreErrorsAsAbsent) {
    // The text object is no map: every read under it fails in the store.
    EXPECT_EQ(doc_bool(doc, text, "flag"), kDocAbsent);
    EXPECT_EQ(doc_text(doc, text, "str"), std::nullopt);
    EXPECT_EQ(doc_get(doc, text, "str"), std::nullopt);
}

TEST_F(ControlDocTest, EnsureTextObjectSeedsFromStringsAndReplacesOtherValues) {
    struct Case {
        std::string_view key;
        std::string content;
    };
    // A string seeds the new Text with its contents, and an existing Text keeps "typed". A missing
    // key, null, bool, number or Map ends up as an empty Text.
    const Case cases[] = {
        {"missing", ""}, {"null", ""},  {"str", "abc"}, {"text", "typed"},
        {"flag", ""},    {"float", ""}, {"int", ""},    {"map", ""},
    };
    for (const Case& c : cases) {
        auto id = ensure_text_object(doc, kRoot, c.key);
        ASSERT_TRUE(id.has_value()) << c.key << ": " << id.error();
        EXPECT_EQ(doc.text(*id).value(), c.content) << c.key;
        EXPECT_EQ(doc_text(doc, kRoot, c.key), c.content) << c.key;
        // A second call finds the Text object already there and returns the same id.
        EXPECT_EQ(ensure_text_object(doc, kRoot, c.key), *id) << c.key << " made only once";
    }
    // Under a parent that is no map, the error starts with the helper's own context.
    const auto not_a_map = ensure_text_object(doc, text, "k");
    ASSERT_FALSE(not_a_map.has_value());
    EXPECT_TRUE(not_a_map.error().starts_with("seed a Text object for an editable field"))
        << not_a_map.error();
}

}  // namespace
}  // namespace settings
