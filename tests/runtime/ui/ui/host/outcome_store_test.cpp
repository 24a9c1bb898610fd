#include "ui/host/outcome_store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

// Counts the allocations the current thread makes while asked to, so that a test can show that
// keeping outcomes allocates nothing for the entries themselves.
namespace {
thread_local bool counting_allocations = false;
thread_local std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (counting_allocations) ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace mirn::ui::host {
namespace {

using namespace std::chrono_literals;

actions::InvocationId id_of(std::uint32_t n) {
    actions::InvocationId id;
    for (int i = 0; i < 4; ++i) id.bytes[i] = static_cast<std::uint8_t>(n >> (8 * i));
    return id;
}

Outcome done(std::uint32_t n, std::string message = {}) {
    Outcome outcome = Outcome::completed(id_of(n));
    if (!message.empty()) outcome.message = std::move(message);
    return outcome;
}

class OutcomeStoreTest : public ::testing::Test {
  protected:
    OutcomeStore::Clock::time_point now{};
    OutcomeStore store_with(OutcomeLimits limits) {
        return OutcomeStore(limits, [this] { return now; });
    }
};

// A script polls from a connection of its own, not the one that started the invocation: the
// first poll, whoever makes it, takes the outcome.
TEST_F(OutcomeStoreTest, AnOutcomeIsHandedOverToTheFirstCallerThatPollsIt) {
    OutcomeStore store = store_with({});
    store.keep(done(1), ":1.7");
    EXPECT_EQ(store.take(id_of(1)), done(1)) << "a caller that did not start it";
    EXPECT_EQ(store.take(id_of(1)), std::nullopt) << "polled once after it ended";
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.bytes(), 0u);
}

TEST_F(OutcomeStoreTest, OutcomesExpireAfterTheirTime) {
    OutcomeStore store = store_with({.keep_for = 60s});
    store.keep(done(1), "a");
    now += 30s;
    store.keep(done(2), "a");
    now += 30s;
    EXPECT_EQ(store.take(id_of(1)), std::nullopt);
    EXPECT_EQ(store.size(), 1u) << "the younger one stays";
    now += 30s;
    EXPECT_EQ(store.take(id_of(2)), std::nullopt);
}

TEST_F(OutcomeStoreTest, AFloodFromOneCallerPushesOutOnlyItsOwnOutcomes) {
    OutcomeStore store = store_with({.per_caller = 4});
    store.keep(done(1), "patient");
    for (std::uint32_t n = 100; n < 400; ++n) store.keep(done(n), "flood");
    EXPECT_EQ(store.take(id_of(1)), done(1));
    EXPECT_EQ(store.size(), 4u);
    EXPECT_EQ(store.take(id_of(396)), done(396)) << "the newest four stay";
    EXPECT_EQ(store.take(id_of(395)), std::nullopt);
}

TEST_F(OutcomeStoreTest, TheTotalSizeIsBoundedAtTheExpenseOfTheLargestHolder) {
    OutcomeStore store = store_with({.per_caller = 1000, .total_bytes = 64 * 1024});
    store.keep(done(1, std::string(1000, 'm')), "small");
    for (std::uint32_t n = 100; n < 1100; ++n) {
        store.keep(done(n, std::string(1000, 'x')), ":1." + std::to_string(n % 3));
    }
    EXPECT_LE(store.bytes(), 64u * 1024);
    EXPECT_TRUE(store.take(id_of(1))) << "the caller holding least keeps its outcome";
    EXPECT_TRUE(store.take(id_of(1099))) << "the newest outcome stays";
}

// One outcome per call from callers that each connect once and never come back: the store
// stays within its total however many there are.
TEST_F(OutcomeStoreTest, CallersThatConnectOncePerCallStayWithinTheTotal) {
    OutcomeStore store = store_with({.total_bytes = 64 * 1024});
    for (std::uint32_t n = 100; n < 5100; ++n) store.keep(done(n), ":1." + std::to_string(n));
    EXPECT_LE(store.bytes(), 64u * 1024);
    EXPECT_TRUE(store.take(id_of(5099))) << "the newest outcome stays for any caller";
    EXPECT_FALSE(store.take(id_of(100))) << "the oldest went";
}

// A client that invokes steadily: once the store has held as many outcomes as its bound allows,
// keeping more, handing them over and dropping the oldest allocate nothing, so its memory stays
// where it was however long the client goes on.
TEST_F(OutcomeStoreTest, AClientInvokingSteadilyLeavesMemoryFlat) {
    OutcomeStore store = store_with({});
    const std::string caller = ":1.42";
    store.keep(done(0), caller);  // the caller's first outcome makes its count
    allocations = 0;
    counting_allocations = true;
    for (std::uint32_t n = 1; n <= 1000; ++n) {
        store.keep(done(n), caller);
        if (n % 3 == 0) (void)store.take(id_of(n));
    }
    counting_allocations = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(store.size(), 256u);
    EXPECT_EQ(store.take(id_of(1000)), done(1000));
    EXPECT_EQ(store.take(id_of(1)), std::nullopt) << "the oldest went";
}

}  // namespace
}  // namespace mirn::ui::host
