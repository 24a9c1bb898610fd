/*
 * Computes a flexbox-style layout over a tree of nodes addressed by index. Tree::compute clears
 * every node's results and cache, then runs compute_node on the root in perform mode. compute_node
 * merges the node's own style size into the known size and hands the node to compute_leaf (a
 * measure callback plus padding) or to compute_container. A container first measures its children
 * in non-perform mode, which only fills a small per-node cache keyed by known and available size.
 * It then shares its main size out with resolve_flexible_lengths, finds cross sizes, and in
 * perform mode lays each child out again with both sizes fixed and writes its position. Only
 * perform passes write a node's rect and content size.
 */
#include "mirn_ui/layout/flex.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace mirn::ui::layout {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Enough for the distinct questions one pass asks of a node (basis, cross size, final size).
constexpr std::size_t kCacheEntries = 8;

using Axes = std::array<std::optional<double>, 2>;
enum Axis : int { kWidth = 0, kHeight = 1 };

Axes axes(const KnownSize& k) { return {k.width, k.height}; }
Axes axes(const AvailableSpace& a) { return {a.width, a.height}; }
KnownSize known_of(const Axes& a) { return {a[kWidth], a[kHeight]}; }
AvailableSpace available_of(const Axes& a) { return {a[kWidth], a[kHeight]}; }
double get(const Size& s, int axis) { return axis == kWidth ? s.width : s.height; }

// A min/max pair for one axis; for example, min 200 and max 100 clamp 150 to 200.
struct Limits {
    double min = 0.0;
    double max = kInfinity;
    // Max first, then min, so a minimum above the maximum wins.
    double clamp(double v) const { return std::max(std::min(v, max), min); }
};

const Dimension& size_of(const Style& s, int axis) { return axis == kWidth ? s.width : s.height; }

// Bounds are resolved against the parent's size on this axis; a bound that resolves to nothing
// falls back to 0 for the minimum or infinity for the maximum.
Limits limits_of(const Style& s, int axis, std::optional<double> parent) {
    const Dimension& lo = axis == kWidth ? s.min_width : s.min_height;
    const Dimension& hi = axis == kWidth ? s.max_width : s.max_height;
    return {lo.resolve(parent).value_or(0.0), hi.resolve(parent).value_or(kInfinity)};
}

double padding_start(const Edges& p, int axis) { return axis == kWidth ? p.left : p.top; }
double padding_sum(const Edges& p, int axis) {
    return axis == kWidth ? p.horizontal() : p.vertical();
}

// Keeps an unknown size unknown and never goes below zero: 50 minus 60 gives 0, not -10.
std::optional<double> minus(std::optional<double> v, double amount) {
    if (!v) return std::nullopt;
    return std::max(0.0, *v - amount);
}

// One flex item while its container distributes free space.
struct Item {
    NodeId id;
    // The size before flexing: the child's own main size, or else its measured main extent.
    double basis;
    // The size chosen so far, kept inside main_limits at every step.
    double target;
    Limits main_limits;
    Limits cross_limits;
    double grow;
    double shrink;
    // A frozen item keeps its target and no longer takes part in sharing.
    bool frozen;
};

// Grows or shrinks items until no unfrozen item violates its limits (the flexbox resolution loop).
void resolve_flexible_lengths(std::vector<Item>& items, double container_main) {
    // Whether items grow or shrink is decided once, from the sum of clamped bases against the
    // container.
    double hypothetical = 0.0;
    for (const Item& item : items) hypothetical += item.main_limits.clamp(item.basis);
    const bool growing = hypothetical < container_main;
    for (Item& item : items) {
        const double factor = growing ? item.grow : item.shrink;
        item.target = item.main_limits.clamp(item.basis);
        // An item freezes at once when its factor is zero, or when clamping has already moved it
        // against the direction of flexing (for example, a growing item whose maximum lies below
        // its basis).
        item.frozen = factor <= 0.0 || (growing && item.basis > item.target) ||
                      (!growing && item.basis < item.target);
    }
    std::vector<double> unclamped(items.size(), 0.0);
    for (;;) {
        // Each round, free space is the container minus the targets of frozen items and the bases
        // of unfrozen ones.
        double free = container_main;
        double grow_sum = 0.0;
        double scaled_shrink_sum = 0.0;
        bool any_unfrozen = false;
        for (const Item& item : items) {
            if (item.frozen) {
                free -= item.target;
            } else {
                free -= item.basis;
                grow_sum += item.grow;
                scaled_shrink_sum += item.shrink * item.basis;
                any_unfrozen = true;
            }
        }
        // The loop ends only when every item is frozen. Each round freezes at least one item: all
        // of them when there is no violation, otherwise at least the one that caused the nonzero
        // total. So there are at most as many rounds as items.
        if (!any_unfrozen) return;
        double violation = 0.0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            Item& item = items[i];
            if (item.frozen) continue;
            double share = 0.0;
            if (growing && grow_sum > 0.0) {
                share = free * item.grow / grow_sum;
            } else if (!growing && scaled_shrink_sum > 0.0) {
                // Shrinking is weighted by shrink times basis, so larger items give up more: a
                // free space of -60 over bases 100 and 200 with shrink 1 takes 20 and 40.
                share = free * item.shrink * item.basis / scaled_shrink_sum;
            }
            unclamped[i] = item.basis + share;
            item.target = item.main_limits.clamp(unclamped[i]);
            // The total is positive when minimums pushed targets up and negative when maximums
            // pulled them down.
            violation += item.target - unclamped[i];
        }
        // No violation: every target stands. Otherwise freeze the items clamped in the direction
        // of the total violation and share out the rest again.
        for (std::size_t i = 0; i < items.size(); ++i) {
            Item& item = items[i];
            if (item.frozen) continue;
            // With a container of 300, two bases of 100 with grow 1, and a first item with max
            // 120: round one offers 50 each, the first is clamped to 120 (violation -30), and only
            // it freezes. Round two gives the free 80 to the second (target 180) with no
            // violation, so all freeze.
            if (violation == 0.0 || (violation > 0.0 && item.target > unclamped[i]) ||
                (violation < 0.0 && item.target < unclamped[i])) {
                item.frozen = true;
            }
        }
    }
}

}  // namespace

// A node's id is its index, so ids count up from 0 in order of creation until clear; children are
// copied as given and are not checked here.
NodeId Tree::add_node(const Style& style, std::span<const NodeId> children) {
    Node node;
    node.style = style;
    node.children.assign(children.begin(), children.end());
    nodes_.push_back(std::move(node));
    return static_cast<NodeId>(nodes_.size() - 1);
}

// A node counts as a leaf only by having no children (see compute_node), so adding a child to a
// leaf makes it a container and its measure callback is ignored.
NodeId Tree::add_leaf(const Style& style, MeasureFn measure) {
    const NodeId id = add_node(style);
    nodes_[id].measure = std::move(measure);
    return id;
}

// at() throws for an unknown parent; the child id is not checked.
void Tree::add_child(NodeId parent, NodeId child) { nodes_.at(parent).children.push_back(child); }

void Tree::set_style(NodeId node, const Style& style) { nodes_.at(node).style = style; }

void Tree::clear() { nodes_.clear(); }

// An unknown id yields an empty span rather than throwing, unlike the setters, which go through
// at().
std::span<const NodeId> Tree::children(NodeId node) const {
    if (!contains(node)) return {};
    return nodes_[node].children;
}

void Tree::set_widget(NodeId node, const void* widget) { nodes_.at(node).widget = widget; }

const void* Tree::widget(NodeId node) const {
    return contains(node) ? nodes_[node].widget : nullptr;
}

// A linear scan; the lowest id registered for the widget wins, and kNoNode comes back when none
// matches.
NodeId Tree::node_of(const void* widget) const {
    for (NodeId id = 0; id < nodes_.size(); ++id) {
        if (nodes_[id].widget == widget) return id;
    }
    return kNoNode;
}

Rect Tree::layout(NodeId node) const { return contains(node) ? nodes_[node].rect : Rect{}; }

Size Tree::content_size(NodeId node) const {
    return contains(node) ? nodes_[node].content : Size{};
}

// Earlier results are wiped first, so nodes this root does not reach read as zero. The available
// space also serves as the root's parent size for resolving its sizes and limits. The root is
// placed at 0,0 because no parent positions it.
void Tree::compute(NodeId root, AvailableSpace available) {
    if (!contains(root)) return;
    for (Node& node : nodes_) {
        node.cache.clear();
        node.rect = {};
        node.content = {};
    }
    compute_node(root, {}, available, available.width, available.height, true);
    nodes_[root].rect.x = 0.0;
    nodes_[root].rect.y = 0.0;
}

Size Tree::compute_node(NodeId id, KnownSize known, AvailableSpace available,
                        std::optional<double> parent_width, std::optional<double> parent_height,
                        bool perform) {
    const Style& style = nodes_[id].style;
    const Axes parent{parent_width, parent_height};
    std::array<Limits, 2> limits{};
    Axes merged = axes(known);
    // A style size fills an axis only when the caller left that axis unknown, and it is clamped to
    // that axis's limits; a size passed in is taken as given and is limited only by the final
    // clamp below.
    for (int axis : {kWidth, kHeight}) {
        limits[axis] = limits_of(style, axis, parent[axis]);
        if (!merged[axis]) {
            if (auto own = size_of(style, axis).resolve(parent[axis])) {
                merged[axis] = limits[axis].clamp(*own);
            }
        }
    }
    known = known_of(merged);

    // The cache is consulted only when measuring; its key is the merged known size plus the
    // available space, so equal questions from different callers share an entry.
    if (!perform) {
        for (const CacheEntry& entry : nodes_[id].cache) {
            if (entry.known == known && entry.available == available) return entry.result;
        }
    }

    Size result = nodes_[id].children.empty() ? compute_leaf(nodes_[id], known, available)
                                              : compute_container(id, known, available, perform);
    // Every result is clamped, including one that came from a known size.
    result.width = limits[kWidth].clamp(result.width);
    result.height = limits[kHeight].clamp(result.height);

    Node& node = nodes_[id];
    // A perform pass writes only the size; the parent container writes the position. A leaf's
    // content equals its box, while a container's content is written in compute_container.
    if (perform) {
        node.rect.width = result.width;
        node.rect.height = result.height;
        if (node.children.empty()) node.content = result;
    } else if (node.cache.size() < kCacheEntries) {
        node.cache.push_back({known, available, result});
    }
    return result;
}

Size Tree::compute_leaf(Node& node, KnownSize known, AvailableSpace available) {
    const Edges& pad = node.style.padding;
    // With both axes known, the measure callback is never called.
    if (known.width && known.height) return {*known.width, *known.height};
    Size content{};
    if (node.measure) {
        // The callback sees the content box, and a known axis also serves as its available space.
        // For example, with padding 4 on each side and a known width of 100, measure gets width
        // 92, and a measured height of 20 becomes 28.
        const KnownSize inner_known{minus(known.width, pad.horizontal()),
                                    minus(known.height, pad.vertical())};
        const AvailableSpace inner_available{
            inner_known.width ? inner_known.width : minus(available.width, pad.horizontal()),
            inner_known.height ? inner_known.height : minus(available.height, pad.vertical())};
        content = node.measure(inner_known, inner_available);
    }
    return {known.width.value_or(content.width + pad.horizontal()),
            known.height.value_or(content.height + pad.vertical())};
}

Size Tree::compute_container(NodeId id, KnownSize known, AvailableSpace available, bool perform) {
    // Copies: recursive calls may not reallocate nodes_, but keep this frame independent anyway.
    const Style style = nodes_[id].style;
    const std::vector<NodeId> children = nodes_[id].children;
    // A row lays out along the width; any other direction lays out along the height.
    const int main = style.direction == Direction::row ? kWidth : kHeight;
    const int cross = 1 - main;
    const Edges& pad = style.padding;

    const Axes outer_known = axes(known);
    const Axes outer_available = axes(available);
    Axes inner_known{};
    Axes inner_available{};
    for (int axis : {kWidth, kHeight}) {
        // Inner sizes are outer sizes minus padding, and a known inner size doubles as the inner
        // available space.
        inner_known[axis] = minus(outer_known[axis], padding_sum(pad, axis));
        inner_available[axis] = inner_known[axis]
                                    ? inner_known[axis]
                                    : minus(outer_available[axis], padding_sum(pad, axis));
    }
    // A scrolling container measures children with no main-axis bound, and they cannot shrink (see
    // item.shrink), so they keep their content size and overflow into the content extent.
    const std::optional<double> child_main_available =
        style.scroll ? std::nullopt : inner_available[main];
    // Gaps go only between children: 3 children with a gap of 8 take 16.
    const double gaps = children.size() > 1 ? style.gap * double(children.size() - 1) : 0.0;

    auto child_align = [&](NodeId child) {
        return nodes_[child].style.align_self.value_or(style.align_items);
    };
    // Measuring calls pass the container's inner known sizes as parent sizes and never perform.
    auto measure_child = [&](NodeId child, Axes child_known, Axes child_available) {
        return compute_node(child, known_of(child_known), available_of(child_available),
                            inner_known[kWidth], inner_known[kHeight], false);
    };

    // Flex basis and limits of every child.
    std::vector<Item> items;
    items.reserve(children.size());
    double hypothetical_sum = 0.0;
    for (NodeId child : children) {
        const Style& cs = nodes_[child].style;
        Item item{};
        item.id = child;
        item.main_limits = limits_of(cs, main, inner_known[main]);
        item.cross_limits = limits_of(cs, cross, inner_known[cross]);
        item.grow = cs.grow;
        item.shrink = style.scroll ? 0.0 : cs.shrink;

        // For measuring, the cross size is the child's own size clamped, or, for a stretching
        // child, the container's inner cross size when that is known; otherwise it stays free.
        Axes child_known{};
        if (auto own = size_of(cs, cross).resolve(inner_known[cross])) {
            child_known[cross] = item.cross_limits.clamp(*own);
        } else if (child_align(child) == Align::stretch && inner_known[cross]) {
            child_known[cross] = item.cross_limits.clamp(*inner_known[cross]);
        }
        // An own main size is taken unclamped as the basis; limits apply only through the
        // hypothetical sum and flex resolution.
        if (auto own = size_of(cs, main).resolve(inner_known[main])) {
            item.basis = *own;
        } else {
            Axes child_available{};
            child_available[main] = child_main_available;
            child_available[cross] = inner_available[cross];
            item.basis = get(measure_child(child, child_known, child_available), main);
        }
        hypothetical_sum += item.main_limits.clamp(item.basis);
        items.push_back(item);
    }

    // The container's own main size.
    const Limits own_main = limits_of(style, main, std::nullopt);
    double inner_main = 0.0;
    if (inner_known[main]) {
        inner_main = *inner_known[main];
    } else {
        // For example, a row with bases 100 and 150, a gap of 10 and an inner available width of
        // 200 gets 260 capped to 200, after which its own limits are applied with padding
        // included. A column is not capped and follows its content.
        double content = hypothetical_sum + gaps;
        // A row without a width fits its content into the room it is given.
        if (main == kWidth && inner_available[main])
            content = std::min(content, *inner_available[main]);
        inner_main = std::max(
            0.0, own_main.clamp(content + padding_sum(pad, main)) - padding_sum(pad, main));
    }

    // Gaps are taken out before sharing, and a childless container skips resolution.
    if (!items.empty()) resolve_flexible_lengths(items, inner_main - gaps);

    // Cross sizes given the final main sizes.
    std::vector<double> cross_sizes(items.size(), 0.0);
    double max_cross = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const Style& cs = nodes_[item.id].style;
        double size = 0.0;
        // Each cross size comes from the child's own size, from stretching to a known container
        // cross size, or from measuring with its final main size fixed.
        if (auto own = size_of(cs, cross).resolve(inner_known[cross])) {
            size = item.cross_limits.clamp(*own);
        } else if (child_align(item.id) == Align::stretch && inner_known[cross]) {
            size = item.cross_limits.clamp(*inner_known[cross]);
        } else {
            Axes child_known{};
            child_known[main] = item.target;
            Axes child_available{};
            child_available[main] = item.target;
            child_available[cross] = inner_available[cross];
            size = item.cross_limits.clamp(
                get(measure_child(item.id, child_known, child_available), cross));
        }
        cross_sizes[i] = size;
        max_cross = std::max(max_cross, size);
    }

    const Limits own_cross = limits_of(style, cross, std::nullopt);
    double inner_cross = 0.0;
    if (inner_known[cross]) {
        inner_cross = *inner_known[cross];
    } else {
        // With an unknown cross size, the container takes its tallest or widest child, capped by
        // the available space only when the cross axis is the width.
        double content = max_cross;
        if (cross == kWidth && inner_available[cross])
            content = std::min(content, *inner_available[cross]);
        inner_cross = std::max(
            0.0, own_cross.clamp(content + padding_sum(pad, cross)) - padding_sum(pad, cross));
        // Children that stretch take the cross size found from their siblings.
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Style& cs = nodes_[items[i].id].style;
            if (child_align(items[i].id) == Align::stretch && size_of(cs, cross).is_auto()) {
                cross_sizes[i] = items[i].cross_limits.clamp(inner_cross);
            }
        }
    }

    Size result{};
    double& result_main = main == kWidth ? result.width : result.height;
    double& result_cross = main == kWidth ? result.height : result.width;
    result_main = inner_main + padding_sum(pad, main);
    result_cross = inner_cross + padding_sum(pad, cross);
    // Measuring ends here; positions and content extents are written only in perform passes.
    if (!perform) return result;

    Axes final_inner{};
    final_inner[main] = inner_main;
    final_inner[cross] = inner_cross;
    double cursor = padding_start(pad, main);
    double content_cross = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        double offset = padding_start(pad, cross);
        // With an inner cross size of 100 and a child of 40, center adds 30 and end adds 60;
        // stretch needs no offset because its size already fills the line.
        switch (child_align(item.id)) {
            case Align::center:
                offset += (inner_cross - cross_sizes[i]) / 2.0;
                break;
            case Align::end:
                offset += inner_cross - cross_sizes[i];
                break;
            case Align::start:
            case Align::stretch:
                break;
        }
        Axes child_known{};
        child_known[main] = item.target;
        child_known[cross] = cross_sizes[i];
        // The child is laid out again in perform mode with both axes fixed, with its available
        // space equal to those sizes and the final inner sizes as its parent sizes.
        const Size laid = compute_node(item.id, known_of(child_known), available_of(child_known),
                                       final_inner[kWidth], final_inner[kHeight], true);
        Rect& rect = nodes_[item.id].rect;
        (main == kWidth ? rect.x : rect.y) = cursor;
        (main == kWidth ? rect.y : rect.x) = offset;
        cursor += get(laid, main) + style.gap;
        content_cross = std::max(content_cross, offset + get(laid, cross));
    }
    // The gap after the last child is taken back. For example, with padding 10 at each end and
    // children of 50 and 50 with a gap of 5, the cursor runs 10, 65, 120, drops to 115, and the
    // content width is 125.
    if (!items.empty()) cursor -= style.gap;
    Size& content = nodes_[id].content;
    // End padding is the axis total minus the start side.
    const double pad_end_main = padding_sum(pad, main) - padding_start(pad, main);
    const double pad_end_cross = padding_sum(pad, cross) - padding_start(pad, cross);
    (main == kWidth ? content.width : content.height) = cursor + pad_end_main;
    (main == kWidth ? content.height : content.width) = content_cross + pad_end_cross;
    return result;
}

}  // namespace mirn::ui::layout
