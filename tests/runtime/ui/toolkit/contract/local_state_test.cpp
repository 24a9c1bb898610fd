/*
 * Tests LocalState, a cell shared by copies of its handle that holds one value and a version
 * counter. Each successful publish stores the value and returns the next version, and get returns
 * a copy of the latest value. A publish is refused, and its value destroyed, once the wake handle
 * is revoked or the version has reached kVersionCeiling, and later publishes are refused too.
 * Publishing never wakes the window, while the wake handle does so only while its target is open.
 * Other tests check that a throwing assignment leaves the version and value intact, and that
 * concurrent publishers each receive a distinct version.
 */
#include "toolkit/local_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mirn::toolkit {

// Moves a cell to a version that publishing alone would take centuries to reach.
template <class T>
struct LocalStatePeer {
    // Writes the shared version counter directly through the cell's inner state, so ceiling cases
    // need no real publications.
    static void set_version(const LocalState<T>& cell, std::uint64_t version) {
        cell.inner_->version.store(version);
    }
};

namespace {

// Counts how many values of its kind are alive, so a test sees refused values destroyed.
struct Tracked {
    // Each live Tracked adds one to the shared count and removes one when destroyed.
    explicit Tracked(int v, std::shared_ptr<int> alive) : value(v), alive(std::move(alive)) {
        ++*this->alive;
    }
    Tracked(const Tracked& other) : value(other.value), alive(other.alive) { ++*alive; }
    // Moves copy, so a moved-from value still counts itself down when destroyed.
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --*alive; }

    int value;
    std::shared_ptr<int> alive;
};

TEST(LocalState, PublishingRaisesTheVersionAndGetCopiesTheLatestValue) {
    auto target = std::make_shared<WakeTarget>();
    auto cell = LocalState<std::string>::create("", WakeHandle(target));
    EXPECT_EQ(cell.get(), "");
    EXPECT_EQ(cell.version(), 0u);

    auto reader = cell;  // a copy of the handle shares the cell
    EXPECT_EQ(cell.publish("wi"), std::optional<std::uint64_t>(1));
    EXPECT_EQ(reader.publish("wifi"), std::optional<std::uint64_t>(2));
    EXPECT_EQ(cell.get(), "wifi");
    // The same value again is a publication like any other.
    EXPECT_EQ(cell.publish("wifi"), std::optional<std::uint64_t>(3));
    EXPECT_EQ(reader.version(), 3u);
}

TEST(LocalState, RefusedPublicationsDropTheValueAndLeaveTheCellUnchanged) {
    struct Case {
        const char* name;
        bool close_target;
        std::uint64_t start_version;
        std::optional<std::uint64_t> expected;
    };
    constexpr auto kCeiling = LocalState<Tracked>::kVersionCeiling;
    // Worked: starting at kCeiling - 1, a publish returns kCeiling. Starting at kCeiling, it is
    // refused and the version stays at kCeiling.
    const Case cases[] = {
        {"authorised", false, 0, 1},
        {"wake handle revoked", true, 0, std::nullopt},
        {"one below the ceiling", false, kCeiling - 1, kCeiling},
        {"at the ceiling", false, kCeiling, std::nullopt},
        {"revoked at the ceiling", true, kCeiling, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto alive = std::make_shared<int>(0);
        auto target = std::make_shared<WakeTarget>();
        auto cell = LocalState<Tracked>::create(Tracked(1, alive), WakeHandle(target));
        LocalStatePeer<Tracked>::set_version(cell, c.start_version);
        if (c.close_target) target->close();
        // authorize_publication follows whether the target is still open and does not depend on
        // the version.
        EXPECT_EQ(cell.wake_handle().authorize_publication(), !c.close_target);

        EXPECT_EQ(cell.publish(Tracked(2, alive)), c.expected);
        // The temporary has been destroyed, and an accepted value has replaced value 1, so exactly
        // one Tracked remains either way.
        EXPECT_EQ(*alive, 1) << "only the stored value is alive";
        EXPECT_EQ(cell.get().value, c.expected ? 2 : 1);
        EXPECT_EQ(cell.version(), c.expected.value_or(c.start_version));

        // A refusal is final: later publications are refused too.
        if (!c.expected) {
            EXPECT_EQ(cell.publish(Tracked(3, alive)), std::nullopt);
            EXPECT_EQ(cell.get().value, 1);
        }
    }
}

TEST(LocalState, PublishingNeverWakesTheWindowButTheHandleCan) {
    int wakes = 0;
    // The callback counts wakes so the test can tell publishing apart from waking.
    auto target = std::make_shared<WakeTarget>([&] { ++wakes; });
    auto cell = LocalState<int>::create(255, WakeHandle(target));
    cell.publish(3);
    cell.publish(255);
    EXPECT_EQ(wakes, 0);
    cell.wake_handle().wake();
    EXPECT_EQ(wakes, 1);
    target->close();
    // Closing the target leaves the cell's handle inactive, and its later wakes do nothing.
    EXPECT_FALSE(cell.wake_handle().is_active());
    cell.wake_handle().wake();
    EXPECT_EQ(wakes, 1) << "a closed target wakes nothing";
}

// Its assignment fails when asked to, like a value whose copy runs out of memory.
struct Fragile {
    int value = 0;
    bool fail = false;

    Fragile(int v, bool f) : value(v), fail(f) {}
    Fragile(const Fragile&) = default;
    // Throws before touching value, so a failed publish leaves the old value whole.
    Fragile& operator=(const Fragile& other) {
        if (other.fail) throw std::runtime_error("assignment failed");
        value = other.value;
        return *this;
    }
};

TEST(LocalState, AHolderThatFailedUnderTheLockLeavesTheCellUsable) {
    auto cell =
        LocalState<Fragile>::create(Fragile(1, false), WakeHandle(std::make_shared<WakeTarget>()));
    // publish passes the assignment's exception on to the caller.
    EXPECT_THROW(cell.publish(Fragile(2, true)), std::runtime_error);
    EXPECT_EQ(cell.version(), 0u) << "a failed store raises no version";
    EXPECT_EQ(cell.get().value, 1);
    // The next publish succeeds with version 1, so the failure neither blocked the cell nor used
    // up a version.
    EXPECT_EQ(cell.publish(Fragile(3, false)), std::optional<std::uint64_t>(1));
    EXPECT_EQ(cell.get().value, 3);
}

TEST(LocalState, ConcurrentPublishersEachGetTheirOwnVersion) {
    auto cell =
        LocalState<std::vector<int>>::create({}, WakeHandle(std::make_shared<WakeTarget>()));
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::vector<std::uint64_t>> seen(kThreads);
    {
        // The jthreads join when this scope ends, so every publish has finished before the
        // versions are checked.
        std::vector<std::jthread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    // Each thread writes 8 copies of its own index, so a vector with mixed values
                    // would reveal a torn read.
                    auto version = cell.publish(std::vector<int>(8, t));
                    // value_or(0) records a refusal as 0, which the check that the smallest
                    // version is 1 would catch.
                    seen[t].push_back(version.value_or(0));
                    auto copy = cell.get();
                    // A reader never sees a value half written.
                    ASSERT_EQ(copy.size(), 8u);
                    ASSERT_TRUE(std::ranges::all_of(copy, [&](int v) { return v == copy[0]; }));
                }
            });
        }
    }
    std::vector<std::uint64_t> all;
    for (auto& versions : seen) all.insert(all.end(), versions.begin(), versions.end());
    std::ranges::sort(all);
    // On the sorted list, adjacent_find finds any version that appears twice.
    EXPECT_EQ(std::ranges::adjacent_find(all), all.end()) << "no version handed out twice";
    EXPECT_EQ(all.front(), 1u);
    // 4 threads times 500 publishes end at version 2000, so no publish was lost.
    EXPECT_EQ(cell.version(), std::uint64_t{kThreads * kEach});
}

}  // namespace
}  // namespace mirn::toolkit
