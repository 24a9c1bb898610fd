/*
 * Pins the edge rules of the geometry helpers. contains is half-open: it keeps the left and top
 * edges and rejects the right and bottom edges and any NaN coordinate. visible_part intersects a
 * rect with the visible area and clamps an empty result to zero size, and is_culled reports that
 * empty case. A last test round-trips a Deadline through the steady clock.
 */
#include "toolkit/geometry.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "toolkit/deadline.hpp"

namespace mirn::toolkit {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(Geometry, ContainsKeepsLeftAndTopEdgesAndDropsRightBottomAndNan) {
    // These cases read the fields as left 10, top 20, right 30, bottom 40.
    const Rect rect{10, 20, 30, 40};
    struct Case {
        const char* name;
        Point point;
        bool inside;
    };
    const Case cases[] = {
        {"centre", {20, 30}, true},
        {"top-left corner", {10, 20}, true},
        {"just inside right", {29.999, 39.999}, true},
        {"right edge", {30, 30}, false},
        {"bottom edge", {20, 40}, false},
        {"left of it", {9.999, 30}, false},
        {"above it", {20, 19.999}, false},
        {"nan x", {kNan, 30}, false},
        {"nan y", {20, kNan}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contains(rect, c.point), c.inside);
    }
    EXPECT_FALSE(contains(Rect{kNan, 0, 100, 100}, {5, 5}));
    // A default Rect does not contain even its own origin.
    EXPECT_FALSE(contains(Rect{}, {0, 0}));
}

TEST(Geometry, CullingIntersectionIgnoresASingleNanAndClampsNegativeSizes) {
    struct Case {
        const char* name;
        Rect rect;
        Rect visible;
        Rect part;
        bool culled;
    };
    // Disjoint: left is max(200, 0) = 200 and right is min(210, 100) = 100, which is clamped up to
    // 200, so the width is zero and the rect is culled. With a NaN top, the visible top 5 is taken
    // instead.
    const Case cases[] = {
        {"inside", {10, 10, 20, 20}, {0, 0, 100, 100}, {10, 10, 20, 20}, false},
        {"disjoint clamps to zero", {200, 10, 210, 20}, {0, 0, 100, 100}, {200, 10, 200, 20}, true},
        {"shares the left edge", {-10, 10, 0, 20}, {0, 0, 100, 100}, {0, 10, 0, 20}, true},
        {"nan top takes the visible top",
         {10, kNan, 20, 20},
         {0, 5, 100, 100},
         {10, 5, 20, 20},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visible_part(c.rect, c.visible), c.part);
        EXPECT_EQ(is_culled(c.rect, c.visible), c.culled);
    }
}

TEST(Geometry, DeadlineRoundTripsThroughTheSteadyClock) {
    auto now = std::chrono::steady_clock::now();
    Deadline at = Deadline::from(now);
    // The nanoseconds field holds only the part below one second.
    EXPECT_LT(at.nanoseconds, 1'000'000'000u);
    EXPECT_EQ(at.time_point(), now);
    // One nanosecond later compares greater, so the conversion keeps full precision.
    EXPECT_LT(at, Deadline::from(now + std::chrono::nanoseconds(1)));
}

}  // namespace
}  // namespace mirn::toolkit
