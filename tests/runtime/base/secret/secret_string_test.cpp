/*
 * Tests SecretString, a text type for secrets. It keeps its bytes in a heap block and zeroes any
 * bytes it gives up, and it cannot be converted to or from std::string or written to a stream. The
 * editing cases check string-like results and the trailing null, including arguments that view the
 * string's own text. ReleaseRecorderForTesting records each block returned to the allocator and
 * whether it was all zero. The wiping tests look those records up by the address taken from
 * data().
 */
#include "secret/secret_string.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "secret/release_recorder.hpp"

namespace mirn::secret {
namespace {

// True when the type can be written to an ostream; the static_assert below requires this to be
// false for SecretString.
template <class T>
concept Streamable = requires(std::ostream& os, const T& value) {
    os << value;
};

// No implicit conversion either way, so secret text never silently becomes, or comes from, a plain
// string.
static_assert(!std::is_convertible_v<SecretString, std::string>);
static_assert(!std::is_convertible_v<std::string, SecretString>);
static_assert(!std::is_convertible_v<std::string_view, SecretString>);
static_assert(!Streamable<SecretString>);

// Keeps the block address as an integer so it can still be matched against recorder entries after
// the block is freed.
std::uintptr_t address_of(const SecretString& s) {
    return reinterpret_cast<std::uintptr_t>(s.data());
}

// True when every byte in the range is zero, and also true for a count of zero, since all_of on an
// empty range holds.
bool all_zero(const char* bytes, std::size_t count) {
    return std::all_of(bytes, bytes + count, [](char c) { return c == 0; });
}

TEST(SecretString, EditsBehaveLikeTextAndStayTerminated) {
    struct Case {
        const char* name;
        const char* start;
        std::function<void(SecretString&)> edit;
        std::string_view expected;
    };
    // Out-of-range positions clamp or do nothing instead of throwing. For example, erase(9, 1) on
    // "abc" leaves it unchanged, and insert(7, "cd") on "ab" appends. The self-view cases must
    // read their source before the block can move.
    const Case cases[] = {
        {"append", "pass", [](SecretString& s) { s.append("word"); }, "password"},
        {"append past first block", "p",
         [](SecretString& s) { s.append("0123456789abcdefghijklmnopqrstuvwxyz"); },
         "p0123456789abcdefghijklmnopqrstuvwxyz"},
        {"push_back onto empty", "", [](SecretString& s) { s.push_back('x'); }, "x"},
        {"pop_back", "abc", [](SecretString& s) { s.pop_back(); }, "ab"},
        {"pop_back on empty", "", [](SecretString& s) { s.pop_back(); }, ""},
        {"erase middle", "abcdef", [](SecretString& s) { s.erase(1, 2); }, "adef"},
        {"erase count past end", "abcdef", [](SecretString& s) { s.erase(4, 100); }, "abcd"},
        {"erase at end", "abc", [](SecretString& s) { s.erase(3, 1); }, "abc"},
        {"erase past end", "abc", [](SecretString& s) { s.erase(9, 1); }, "abc"},
        {"insert front", "world", [](SecretString& s) { s.insert(0, "hello "); }, "hello world"},
        {"insert middle", "ad", [](SecretString& s) { s.insert(1, "bc"); }, "abcd"},
        {"insert past end appends", "ab", [](SecretString& s) { s.insert(7, "cd"); }, "abcd"},
        {"insert own text", "abcd", [](SecretString& s) { s.insert(1, s.view().substr(2)); },
         "acdbcd"},
        {"insert own text with growth", "0123456789abcde",
         [](SecretString& s) { s.insert(0, s.view()); }, "0123456789abcde0123456789abcde"},
        {"append own text", "xy", [](SecretString& s) { s.append(s.view()); }, "xyxy"},
        {"assign shorter", "long secret", [](SecretString& s) { s.assign("short"); }, "short"},
        {"assign own tail", "abcdef", [](SecretString& s) { s.assign(s.view().substr(3)); }, "def"},
        {"clear", "abc", [](SecretString& s) { s.clear(); }, ""},
        {"clear then reuse", "abc",
         [](SecretString& s) {
             s.clear();
             s.append("z");
         },
         "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecretString s(c.start);
        c.edit(s);
        EXPECT_EQ(s.view(), c.expected);
        EXPECT_EQ(s.size(), c.expected.size());
        EXPECT_EQ(s.empty(), c.expected.empty());
        // The byte just past the contents is always a null terminator after an edit.
        EXPECT_EQ(s.data()[s.size()], '\0');
    }
}

TEST(SecretString, ComparesByContents) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"secret", "secret", true},
        {"secret", "secreT", false},
        {"secret", "secre", false},
        {"", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        // Equality is by contents and length, so "secret" differs from both "secreT" and "secre".
        EXPECT_EQ(SecretString(c.a) == SecretString(c.b), c.equal);
        EXPECT_EQ(SecretString(c.a) != SecretString(c.b), !c.equal);
    }
}

TEST(SecretString, EvenOneCharacterLivesInItsOwnHeapBlockWipedOnDestruction) {
    ReleaseRecorderForTesting recorder;
    std::uintptr_t address = 0;
    {
        SecretString s("x");
        address = address_of(s);
        const auto inside = [&](const void* p) {
            const auto at = reinterpret_cast<std::uintptr_t>(p);
            return at >= reinterpret_cast<std::uintptr_t>(&s) &&
                   at < reinterpret_cast<std::uintptr_t>(&s) + sizeof s;
        };
        // Even one character is stored outside the object itself, so it lives in a heap block that
        // the recorder later sees freed and zeroed.
        EXPECT_FALSE(inside(s.data()));
    }
    const auto release = recorder.find(address);
    ASSERT_TRUE(release.has_value());
    EXPECT_TRUE(release->all_zero);
}

// Every block a secret leaves behind is zero when it goes back to the allocator.
TEST(SecretString, BlocksGivenUpAreWiped) {
    struct Case {
        const char* name;
        std::function<void(SecretString&)> give_up_block;
    };
    const Case cases[] = {
        {"growth by append", [](SecretString& s) { s.append(std::string(100, 'g')); }},
        {"growth by insert", [](SecretString& s) { s.insert(0, std::string(100, 'g')); }},
        {"growth by reserve", [](SecretString& s) { s.reserve(1000); }},
        {"assign longer", [](SecretString& s) { s.assign(std::string(100, 'g')); }},
        {"copy-assign longer",
         [](SecretString& s) {
             const SecretString longer(std::string(100, 'g'));
             s = longer;
         }},
        {"move-assign over it", [](SecretString& s) { s = SecretString("other"); }},
        {"destruction", [](SecretString& s) { std::exchange(s, SecretString()); }},
    };
    // Each case starts from a 15-character secret and then forces it off its block. The causes are
    // growth past capacity, assigning or copying a longer value, move-assigning another string
    // over it, or exchange, whose temporary is destroyed at the end of the statement.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseRecorderForTesting recorder;
        SecretString s("hunter2-hunter2");
        const std::uintptr_t old_block = address_of(s);
        c.give_up_block(s);
        const auto release = recorder.find(old_block);
        ASSERT_TRUE(release.has_value());
        EXPECT_TRUE(release->all_zero);
        // The check covers every release during the case, including blocks of temporaries, not
        // only the old block.
        for (const auto& any : recorder.releases()) EXPECT_TRUE(any.all_zero);
    }
}

TEST(SecretString, MoveHandsTheBlockOverAndLeavesTheSourceEmpty) {
    ReleaseRecorderForTesting recorder;
    SecretString source("pin 1234");
    const std::uintptr_t block = address_of(source);

    SecretString constructed(std::move(source));
    EXPECT_EQ(address_of(constructed), block);
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is API
    // Capacity 0 shows the moved-from source holds no block at all, not just an empty one.
    EXPECT_EQ(source.capacity(), 0u);

    SecretString assigned("previous");
    assigned = std::move(constructed);
    EXPECT_EQ(address_of(assigned), block);
    EXPECT_EQ(assigned.view(), "pin 1234");
    EXPECT_TRUE(constructed.empty());  // NOLINT(bugprone-use-after-move)
    // The block moved on into assigned and is still in use, so it must not appear among the
    // releases.
    EXPECT_FALSE(recorder.find(block).has_value());
}

TEST(SecretString, ShrinkingEditsWipeTheVacatedBytesInPlace) {
    struct Case {
        const char* name;
        std::function<void(SecretString&)> shrink;
    };
    const Case cases[] = {
        {"clear", [](SecretString& s) { s.clear(); }},
        {"erase", [](SecretString& s) { s.erase(2, 100); }},
        {"erase middle", [](SecretString& s) { s.erase(1, 3); }},
        {"pop_back", [](SecretString& s) { s.pop_back(); }},
        {"assign shorter", [](SecretString& s) { s.assign("ab"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecretString s("s3cr3t!");
        const char* block = s.data();
        const std::size_t old_size = s.size();
        c.shrink(s);
        // Shrinking keeps the block, and the bytes from the new size up to the old size must be
        // zero. For example, erase(1, 3) on "s3cr3t!" leaves 4 bytes, so the 3 bytes after them
        // must be zeroed.
        ASSERT_EQ(s.data(), block) << "the block is kept for reuse";
        EXPECT_TRUE(all_zero(block + s.size(), old_size - s.size()));
    }
}

TEST(SecretString, CopiesAreDeepAndIndependent) {
    SecretString original("token");
    SecretString copy(original);
    SecretString assigned;
    assigned = original;
    // Copy construction and copy assignment each allocate a separate block.
    EXPECT_NE(copy.data(), original.data());
    EXPECT_NE(assigned.data(), original.data());
    copy.append("-changed");
    assigned.clear();
    EXPECT_EQ(original.view(), "token");

    SecretString& self = original;
    // Self-assignment must leave the contents intact.
    original = self;
    EXPECT_EQ(original.view(), "token");
}

}  // namespace
}  // namespace mirn::secret
