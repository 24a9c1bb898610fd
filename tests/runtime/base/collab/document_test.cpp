/*
 * Exercises the collaborative Document: scalar puts and gets on the root map, text objects edited
 * by character position, refusals of wrong targets and invalid UTF-8, object ids, the hex text of
 * actor ids and change hashes, and how heads, commit, copy and fork treat pending operations. get
 * answers in two layers: the outer result fails for a target that is not a map, and the inner
 * optional is empty for an absent key. Asking for heads commits pending operations into a change,
 * while heads_as_committed reports the same heads and leaves them pending.
 */
#include "collab/document.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirn::collab {
namespace {

const ObjId kRoot = ObjId::root();

TEST(Document, PutAndGetKeepEveryScalarKind) {
    // One value per scalar kind, in the order of the kinds, because the loop checks that the value
    // at index i has a kind whose number is i; reordering either this list or the kinds fails that
    // check.
    const std::vector<ScalarValue> values = {
        Bytes{1, 2},
        std::string("abc"),
        std::int64_t{-3},
        std::uint64_t{3},
        0.25,
        Counter{7},
        Timestamp{1700},
        true,
        Null{},
        Unknown{.type_code = 9, .bytes = {4}},
    };
    Document doc;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string key = "k" + std::to_string(i);
        ASSERT_TRUE(doc.put(kRoot, key, values[i]).has_value()) << key;
        auto got = doc.get(kRoot, key);
        ASSERT_TRUE(got.has_value()) << key;
        ASSERT_TRUE(got->has_value()) << key;
        // Two dereferences reach the entry, first the outer result and then the optional; the
        // entry is a variant holding a ScalarValue here and an ObjRef for an object.
        EXPECT_EQ(std::get<ScalarValue>(**got), values[i]) << key;
        EXPECT_EQ(static_cast<std::size_t>(kind_of(values[i])), i) << key;
    }
    // An absent key is a successful get with an empty entry, not a failure.
    auto missing = doc.get(kRoot, "absent");
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->has_value());
}

TEST(Document, RefusesWrongTargetsAndBadText) {
    Document doc;
    auto text = doc.put_object(kRoot, "field", ObjType::Text);
    ASSERT_TRUE(text.has_value());
    auto map = doc.put_object(kRoot, "nested", ObjType::Map);
    ASSERT_TRUE(map.has_value());

    struct Case {
        const char* name;
        bool failed;
    };
    // Each call runs while the array is built, in order, so the document has seen all eight
    // refusals before any check; the text is empty, so "past the end" means position 1, or
    // deleting one character from length zero.
    const Case cases[] = {
        {"put into a text object", !doc.put(*text, "k", true).has_value()},
        {"get from a text object", !doc.get(*text, "k").has_value()},
        {"text of a map", !doc.text(*map).has_value()},
        {"splice into a map", !doc.splice_text(*map, 0, 0, "x").has_value()},
        {"splice past the end", !doc.splice_text(*text, 1, 0, "x").has_value()},
        {"delete past the end", !doc.splice_text(*text, 0, 1, "").has_value()},
        {"invalid UTF-8 inserted", !doc.splice_text(*text, 0, 0, "\xFF").has_value()},
        {"invalid UTF-8 string", !doc.put(kRoot, "s", std::string("\xC3")).has_value()},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.failed) << c.name;
    // No refused call left a trace: the text is still empty and nothing was stored under "s".
    EXPECT_EQ(doc.text(*text).value(), "");
    EXPECT_FALSE(doc.get(kRoot, "s")->has_value());
}

TEST(Document, SplicesTextByCharacterPosition) {
    Document doc;
    const ObjId text = doc.put_object(kRoot, "t", ObjType::Text).value();
    // Five characters in six bytes, since the second character takes two.
    ASSERT_TRUE(doc.splice_text(text, 0, 0, "h\u00E9llo").has_value());
    // Deletes characters 2 and 3, the two "l"s; counted in bytes, position 2 would fall inside the
    // two-byte character.
    ASSERT_TRUE(doc.splice_text(text, 2, 2, "LL").has_value());
    // Position 5 is the end of the five-character text, so this appends.
    ASSERT_TRUE(doc.splice_text(text, 5, 0, "!").has_value());
    EXPECT_EQ(doc.text(text).value(), "h\u00E9LLo!");

    auto entry = doc.get(kRoot, "t").value();
    ASSERT_TRUE(entry.has_value());
    // put_object leaves an ObjRef under its key, carrying the type and the id it returned.
    EXPECT_EQ(std::get<ObjRef>(*entry), (ObjRef{.type = ObjType::Text, .id = text}));
}

TEST(Document, ObjectIdsAreUniqueAndRootHasItsName) {
    Document doc;
    // Starting from the root, three objects put under one key must add three new ids: a size of 4
    // means none repeats and none equals the root.
    std::set<ObjId> ids = {kRoot};
    for (int i = 0; i < 3; ++i) {
        ids.insert(doc.put_object(kRoot, "same", ObjType::Map).value());
    }
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(kRoot.to_string(), "Root");
    EXPECT_NE(std::next(ids.begin())->to_string(), "Root");
    EXPECT_NE(std::next(ids.begin())->to_string().find(to_hex(doc.actor_id())), std::string::npos);
}

TEST(Document, HexTextsOfActorsAndHashes) {
    // Two lowercase digits per byte, leading zeros kept; no bytes give an empty text.
    const std::pair<std::vector<std::uint8_t>, std::string_view> cases[] = {
        {{}, ""},
        {{0x00}, "00"},
        {{0x0f, 0xa0, 0xff, 0x5c}, "0fa0ff5c"},
    };
    for (const auto& [bytes, hex] : cases) EXPECT_EQ(hex_of(bytes), hex);
    ActorId actor{};
    actor.front() = 0xab;
    actor.back() = 0x01;
    // 32 digits, so an actor id holds 16 bytes, and every byte is written, zeros included.
    EXPECT_EQ(to_hex(actor), "ab000000000000000000000000000001");
    ChangeHash hash{};
    hash[1] = 0xfe;
    // 64 digits, so a change hash holds 32 bytes; only the second one is set.
    EXPECT_EQ(to_hex(hash), "00fe" + std::string(60, '0'));
}

TEST(Document, HeadsCommitPendingOperations) {
    Document doc;
    EXPECT_TRUE(doc.heads().empty());

    ASSERT_TRUE(doc.put(kRoot, "a", true).has_value());
    ASSERT_TRUE(doc.put(kRoot, "b", 1.5).has_value());
    EXPECT_EQ(doc.pending_ops(), 2u);

    // A disposable copy sees the pending changes in its heads; the live document keeps them
    // pending.
    Document copy = doc;
    // Committing on the copy gives exactly one head and leaves the original's two operations
    // pending, so the copy does not share pending state.
    const auto copy_heads = copy.heads();
    ASSERT_EQ(copy_heads.size(), 1u);
    EXPECT_EQ(doc.pending_ops(), 2u);

    const auto heads = doc.heads();
    // The same operations committed on the original give the same head as on the copy.
    EXPECT_EQ(heads, copy_heads);
    EXPECT_EQ(doc.pending_ops(), 0u);
    EXPECT_EQ(doc.heads(), heads) << "no new change without new operations";

    ASSERT_TRUE(doc.put(kRoot, "a", false).has_value());
    // One more operation makes a new change, so the heads move.
    EXPECT_NE(doc.heads(), heads);
}

TEST(Document, HeadsAsCommittedAreACommittedCopysWithoutCommitting) {
    Document doc;
    // Each stage: nothing yet, operations pending, committed, pending again on a committed head.
    const std::function<void(Document&)> stages[] = {
        [](Document&) {},
        [](Document& d) {
            ASSERT_TRUE(d.put(kRoot, "a", true).has_value());
            ASSERT_TRUE(d.put(kRoot, "b", 1.5).has_value());
        },
        [](Document& d) { d.commit(); },
        [](Document& d) { ASSERT_TRUE(d.put(kRoot, "a", false).has_value()); },
    };
    // The stages run in turn on one document, so each starts from the state the previous one left.
    for (std::size_t stage = 0; stage < std::size(stages); ++stage) {
        stages[stage](doc);
        const std::size_t pending = doc.pending_ops();
        Document copy = doc;
        // A copy's heads commit its pending operations, which gives the heads the original would
        // have if it committed now; heads_as_committed must match them at every stage, even with
        // nothing done.
        EXPECT_EQ(doc.heads_as_committed(), copy.heads()) << "stage " << stage;
        EXPECT_EQ(doc.pending_ops(), pending) << "stage " << stage;
    }
}

TEST(Document, ForkEditsAsANewActorFromTheSameState) {
    Document doc;
    ASSERT_TRUE(doc.put(kRoot, "a", std::string("x")).has_value());
    // The fork starts from the document's state, still-pending put included, under a new actor and
    // with no pending operations of its own; forking does not commit the original, which keeps its
    // one.
    Document fork = doc.fork();

    EXPECT_NE(fork.actor_id(), doc.actor_id());
    EXPECT_EQ(fork.pending_ops(), 0u);
    EXPECT_EQ(doc.pending_ops(), 1u);
    EXPECT_EQ(std::get<std::string>(std::get<ScalarValue>(*fork.get(kRoot, "a").value())), "x");

    ASSERT_TRUE(fork.put(kRoot, "a", std::string("y")).has_value());
    // The fork's edit stays in the fork.
    EXPECT_EQ(std::get<std::string>(std::get<ScalarValue>(*doc.get(kRoot, "a").value())), "x");
}

}  // namespace
}  // namespace mirn::collab
