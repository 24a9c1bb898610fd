/*
 * Tests SecretBuffer, a handle onto one shared SecretString. Copies and moves of the handle all
 * refer to the same store, and get returns an independent copy. edit changes the stored secret
 * only when the editor returns normally, and edits from several threads are all kept.
 */
#include "secret/secret_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mirn::secret {
namespace {

TEST(SecretBuffer, CopiesShareOneSecret) {
    SecretBuffer field;
    SecretBuffer worker = field;
    SecretBuffer moved = std::move(worker);  // a handle copy: the buffer keeps its store
    EXPECT_TRUE(field.shares_with(moved));
    EXPECT_TRUE(worker.shares_with(moved));  // NOLINT(bugprone-use-after-move)

    field.set("open sesame");
    EXPECT_EQ(moved.get().view(), "open sesame");
    // size counts the bytes of the stored secret: "open sesame" is 11.
    EXPECT_EQ(moved.size(), 11u);

    moved.set(SecretString("changed"));
    EXPECT_EQ(field.get().view(), "changed");

    field.clear();
    EXPECT_TRUE(moved.is_empty());
    EXPECT_EQ(moved.size(), 0u);
    // A freshly made buffer has its own store, shared with no existing one.
    EXPECT_FALSE(SecretBuffer().shares_with(field));
}

TEST(SecretBuffer, GetReturnsAnIndependentCopy) {
    SecretBuffer buffer;
    buffer.set("abc");
    SecretString copy = buffer.get();
    copy.append("def");
    EXPECT_EQ(buffer.get().view(), "abc");
}

TEST(SecretBuffer, EditChangesTheSecretOnlyWhenItCompletes) {
    SecretBuffer buffer;
    buffer.set("1234");
    buffer.edit([](SecretString& pin) {
        pin.pop_back();
        pin.push_back('5');
    });
    EXPECT_EQ(buffer.get().view(), "1235");

    // The editor clears the secret and then throws. The exception passes out of edit, and the
    // stored value stays "1235".
    EXPECT_THROW(buffer.edit([](SecretString& pin) {
        pin.clear();
        throw std::runtime_error("editor failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(buffer.get().view(), "1235");
}

TEST(SecretBuffer, ConcurrentEditsAreNotLost) {
    SecretBuffer buffer;
    constexpr int kThreads = 4;
    constexpr int kEditsPerThread = 500;
    {
        std::vector<std::jthread> workers;
        workers.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            // Each thread captures its own copy of the handle, and all of them share one store.
            // The jthreads join at the end of the enclosing block, before the result is read.
            workers.emplace_back([buffer, t]() mutable {
                for (int i = 0; i < kEditsPerThread; ++i) {
                    buffer.edit([t](SecretString& s) { s.push_back(static_cast<char>('a' + t)); });
                    (void)buffer.get();
                }
            });
        }
    }
    const SecretString result = buffer.get();
    // 4 threads times 500 edits gives 2000 characters, with 500 each of 'a' to 'd', so no
    // concurrent edit overwrote another.
    ASSERT_EQ(result.size(), std::size_t{kThreads} * kEditsPerThread);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(std::count(result.view().begin(), result.view().end(), 'a' + t),
                  kEditsPerThread);
    }
}

}  // namespace
}  // namespace mirn::secret
