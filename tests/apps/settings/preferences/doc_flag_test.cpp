/*
 * Tests doc_take_flag on one key for each kind of stored value. Only a stored boolean true is
 * taken: the call returns true and stores false, so a second take returns false. Anything else,
 * including a missing key, the string "true" or the integer 1, returns false and leaves the
 * document unchanged.
 */
#include "preferences/doc_flag.hpp"

#include <gtest/gtest.h>

#include "preferences/control_doc.hpp"

namespace settings {
namespace {

using mirn::collab::Document;
using mirn::collab::ObjId;
using mirn::collab::ScalarValue;

TEST(DocTakeFlag, ConsumesOnlyABooleanTrueAndOnlyOnce) {
    const ObjId root = ObjId::root();
    const struct {
        const char* name;
        std::optional<ScalarValue> stored;
        bool taken;
    } cases[] = {
        {"true", ScalarValue(true), true},
        {"false", ScalarValue(false), false},
        {"absent", std::nullopt, false},
        {"text \"true\"", ScalarValue(std::string("true")), false},
        {"integer 1", ScalarValue(std::int64_t{1}), false},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh document, so nothing is left over from the case before.
        Document doc;
        if (c.stored) {
            ASSERT_TRUE(doc.put(root, "press", *c.stored).has_value());
        }
        // Committing first clears the put's pending operations, so pending_ops and heads can show
        // afterwards whether doc_take_flag itself changed anything.
        doc.commit();
        const auto heads = doc.heads();

        EXPECT_EQ(doc_take_flag(doc, root, "press"), c.taken) << c.name;
        if (c.taken) {
            // Taking the flag stores false; it does not delete the key.
            EXPECT_EQ(doc_bool(doc, root, "press"), kDocFalse) << c.name;
            EXPECT_FALSE(doc_take_flag(doc, root, "press")) << c.name << ": taken twice";
        } else {
            EXPECT_EQ(doc.pending_ops(), 0U) << c.name << ": the document changed";
            EXPECT_EQ(doc.heads(), heads) << c.name;
            EXPECT_EQ(doc_get(doc, root, "press"), c.stored) << c.name;
        }
    }
}

}  // namespace
}  // namespace settings
