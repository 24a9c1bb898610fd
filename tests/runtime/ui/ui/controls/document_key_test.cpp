/*
 * Checks DocumentKey, which is reached through ControlDocument over a collab::Document. Each typed
 * read returns a value only for the type that was written, and writes are committed at once.
 * Writing text to a key that already holds a text object edits that object instead of replacing
 * it. A write of text that is not valid UTF-8 is refused and leaves the old value.
 */
#include "ui/controls/document_key.hpp"

#include <gtest/gtest.h>

namespace mirn::ui::controls {
namespace {

TEST(DocumentKey, ReadsOnlyTheKindAsked) {
    collab::Document doc;
    const ControlDocument controls(doc);
    ASSERT_TRUE(controls.key("flag").write_bool(true));
    ASSERT_TRUE(controls.key("level").write_number(0.5));
    ASSERT_TRUE(controls.key("name").write_text("Mirn"));

    EXPECT_EQ(controls.key("flag").read_bool(), true);
    EXPECT_EQ(controls.key("level").read_number(), 0.5);
    EXPECT_EQ(controls.key("name").read_text(), "Mirn");
    // Reading as a different type, or reading a missing key, gives nullopt; no conversion between
    // bool, number and text takes place.
    EXPECT_EQ(controls.key("flag").read_text(), std::nullopt);
    EXPECT_EQ(controls.key("name").read_bool(), std::nullopt);
    EXPECT_EQ(controls.key("level").read_bool(), std::nullopt);
    EXPECT_EQ(controls.key("missing").read_bool(), std::nullopt);
    // Each write is committed, so nothing waits.
    EXPECT_EQ(doc.pending_ops(), 0U);
}

TEST(DocumentKey, EditsATextObjectInPlace) {
    collab::Document doc;
    auto text = doc.put_object(collab::ObjId::root(), "note", collab::ObjType::Text);
    ASSERT_TRUE(text);
    ASSERT_TRUE(doc.splice_text(*text, 0, 0, "h\xC3\xA9llo"));
    // The key is obtained after the text object already exists at "note", so write_text has to
    // find and edit that object.
    const DocumentKey key = ControlDocument(doc).key("note");

    ASSERT_TRUE(key.write_text("h\xC3\xA9llo world"));
    // Still the same text object, not replaced by a string.
    auto entry = doc.get(collab::ObjId::root(), "note");
    ASSERT_TRUE(entry && *entry);
    // The root entry must still be an object reference carrying the original text object's id.
    ASSERT_TRUE(std::holds_alternative<collab::ObjRef>(**entry));
    EXPECT_EQ(std::get<collab::ObjRef>(**entry).id, *text);
    EXPECT_EQ(doc.text(*text).value(), "h\xC3\xA9llo world");
    EXPECT_EQ(key.read_text(), "h\xC3\xA9llo world");
}

TEST(DocumentKey, RefusesTextThatIsNotUtf8) {
    collab::Document doc;
    const DocumentKey key = ControlDocument(doc).key("name");
    ASSERT_TRUE(key.write_text("kept"));
    // The refused write returns false, and the earlier value is still what reads back.
    EXPECT_FALSE(key.write_text("bad\xFF"));
    EXPECT_EQ(key.read_text(), "kept");
}

}  // namespace
}  // namespace mirn::ui::controls
