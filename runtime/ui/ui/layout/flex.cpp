/*
 * Lays out a tree of boxes in the manner of single-line flexbox: each container places all its
 * children in one row or column and shares out free main-axis space by grow and shrink factors.
 * Nodes live in nodes_ and are named by their index. compute resets every node and lays out from a
 * root. compute_node settles a node's own size, answers measuring questions (perform false) from a
 * small per-node cache, and otherwise recurses. A container runs measure_items, distribute_main,
 * measure_cross and place_items over one ContainerPass, each step reading what the one before
 * stored; only place_items writes children's rects, relative to their parent.
 */
#include "ui/layout/flex.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace mirn::ui::layout {
namespace {

// The maximum of a limit with no max set, so clamp leaves large values as they are.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Enough for the distinct questions one pass asks of a node (basis, cross size, final size).
constexpr std::size_t kCacheEntries = 8;

using Axes = std::array<std::optional<double>, 2>;
// Plain ints that index Axes and the limit arrays; cross = 1 - main depends on the values 0 and 1.
enum Axis : int { kWidth = 0, kHeight = 1 };

Axes axes(const KnownSize& k) { return {k.width, k.height}; }
Axes axes(const AvailableSpace& a) { return {a.width, a.height}; }
KnownSize known_of(const Axes& a) { return {a[kWidth], a[kHeight]}; }
AvailableSpace available_of(const Axes& a) { return {a[kWidth], a[kHeight]}; }
double get(const Size& s, int axis) { return axis == kWidth ? s.width : s.height; }

// With min 50 and max 30, clamp(40) gives min(40, 30) = 30, then max(30, 50) = 50.
struct Limits {
    double min = 0.0;
    double max = kInfinity;
    // Max first, then min, so a minimum above the maximum wins.
    double clamp(double v) const { return std::max(std::min(v, max), min); }
};

const Dimension& size_of(const Style& s, int axis) { return axis == kWidth ? s.width : s.height; }

// Each bound resolves against the parent length; one that gives no value counts as 0 for the min
// and as no limit for the max.
Limits limits_of(const Style& s, int axis, std::optional<double> parent) {
    const Dimension& lo = axis == kWidth ? s.min_width : s.min_height;
    const Dimension& hi = axis == kWidth ? s.max_width : s.max_height;
    return {lo.resolve(parent).value_or(0.0), hi.resolve(parent).value_or(kInfinity)};
}

double padding_start(const Edges& p, int axis) { return axis == kWidth ? p.left : p.top; }
double padding_sum(const Edges& p, int axis) {
    return axis == kWidth ? p.horizontal() : p.vertical();
}

// An unknown length stays unknown; a known one loses the amount but never goes below 0, so 10
// minus 16 of padding is 0.
std::optional<double> minus(std::optional<double> v, double amount) {
    if (!v) return std::nullopt;
    return std::max(0.0, *v - amount);
}

// One flex item while its container distributes free space.
struct Item {
    NodeId id;
    // The item's main size before flexing: its own length or, failing that, its measured content.
    double basis;
    // The main size being settled; it is final once the item is frozen.
    double target;
    Limits main_limits;
    Limits cross_limits;
    double grow;
    double shrink;
    // A frozen item keeps its target and takes no further share of the free space.
    bool frozen;
};

// Grows or shrinks items until no unfrozen item violates its limits (the flexbox resolution loop).
void resolve_flexible_lengths(std::vector<Item>& items, double container_main) {
    double hypothetical = 0.0;
    for (const Item& item : items) hypothetical += item.main_limits.clamp(item.basis);
    const bool growing = hypothetical < container_main;
    for (Item& item : items) {
        const double factor = growing ? item.grow : item.shrink;
        item.target = item.main_limits.clamp(item.basis);
        // Frozen from the start are items with no factor for this direction and items whose limits
        // already push them the opposite way, such as a max under the basis while growing.
        item.frozen = factor <= 0.0 || (growing && item.basis > item.target) ||
                      (!growing && item.basis < item.target);
    }
    std::vector<double> unclamped(items.size(), 0.0);
    for (;;) {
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
        if (!any_unfrozen) return;
        double violation = 0.0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            Item& item = items[i];
            if (item.frozen) continue;
            double share = 0.0;
            if (growing && grow_sum > 0.0) {
                share = free * item.grow / grow_sum;
            } else if (!growing && scaled_shrink_sum > 0.0) {
                // Shrinking is weighted by basis times shrink: bases 200 and 100 with shrink 1 in
                // 240 give shares -40 and -20, so 160 and 80.
                share = free * item.shrink * item.basis / scaled_shrink_sum;
            }
            unclamped[i] = item.basis + share;
            item.target = item.main_limits.clamp(unclamped[i]);
            violation += item.target - unclamped[i];
        }
        // No violation: every target stands. Otherwise freeze the items clamped in the direction
        // of the total violation and share out the rest again.
        for (std::size_t i = 0; i < items.size(); ++i) {
            Item& item = items[i];
            if (item.frozen) continue;
            // Each round freezes at least one item, since a nonzero total needs some item clamped
            // in its direction, so the loop ends after at most one round per item plus one.
            if (violation == 0.0 || (violation > 0.0 && item.target > unclamped[i]) ||
                (violation < 0.0 && item.target < unclamped[i])) {
                item.frozen = true;
            }
        }
    }
}

}  // namespace

NodeId Tree::add_node(const Style& style, std::span<const NodeId> children) {
    Node node;
    node.style = style;
    node.children.assign(children.begin(), children.end());
    nodes_.push_back(std::move(node));
    // A node's id is its index, so ids run from 0 in the order nodes are added and clear
    // invalidates all of them; children are stored as given, without checks.
    return static_cast<NodeId>(nodes_.size() - 1);
}

NodeId Tree::add_leaf(const Style& style, MeasureFn measure) {
    const NodeId id = add_node(style);
    // A node with a measure callback and no children is laid out as a leaf; adding children later
    // makes it a container, and the callback then goes unused.
    nodes_[id].measure = std::move(measure);
    return id;
}

void Tree::add_child(NodeId parent, NodeId child) { nodes_.at(parent).children.push_back(child); }

void Tree::set_style(NodeId node, const Style& style) { nodes_.at(node).style = style; }

void Tree::clear() { nodes_.clear(); }

std::span<const NodeId> Tree::children(NodeId node) const {
    if (!contains(node)) return {};
    return nodes_[node].children;
}

void Tree::set_widget(NodeId node, const void* widget) { nodes_.at(node).widget = widget; }

const void* Tree::widget(NodeId node) const {
    return contains(node) ? nodes_[node].widget : nullptr;
}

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

void Tree::compute(NodeId root, AvailableSpace available) {
    if (!contains(root)) return;
    // Every node is reset, not just root's subtree, so nodes outside it read empty rects and sizes
    // afterwards.
    for (Node& node : nodes_) {
        node.cache.clear();
        node.rect = {};
        node.content = {};
    }
    // The available space doubles as the parent lengths, so the root's own sizes and limits
    // resolve against it.
    compute_node(root, {}, available, available.width, available.height, true);
    // No parent places the root, so it sits at the origin; every other rect is relative to its
    // parent's top-left corner.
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
    for (int axis : {kWidth, kHeight}) {
        limits[axis] = limits_of(style, axis, parent[axis]);
        // A length the caller already fixed wins over the node's own style length; the style
        // length is clamped by the node's limits.
        if (!merged[axis]) {
            if (auto own = size_of(style, axis).resolve(parent[axis])) {
                merged[axis] = limits[axis].clamp(*own);
            }
        }
    }
    known = known_of(merged);

    // Only measuring questions use the cache; a perform pass always recomputes, because it writes
    // the rects of the whole subtree.
    if (!perform) {
        for (const CacheEntry& entry : nodes_[id].cache) {
            if (entry.known == known && entry.available == available) return entry.result;
        }
    }

    Size result = nodes_[id].children.empty() ? compute_leaf(nodes_[id], known, available)
                                              : compute_container(id, known, available, perform);
    // Limits apply after the fact too, so even a size the parent fixed is clamped by the node's
    // own min and max.
    result.width = limits[kWidth].clamp(result.width);
    result.height = limits[kHeight].clamp(result.height);

    Node& node = nodes_[id];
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
    if (known.width && known.height) return {*known.width, *known.height};
    Size content{};
    if (node.measure) {
        // The callback sees the content box: with known width 100 and padding 8 on each side it is
        // told 84, and a returned height of 20 with 4 of vertical padding makes the leaf 24 tall.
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

// One container's layout in progress: what the steps of `compute_container` hand each other.
struct Tree::ContainerPass {
    // Copies: the steps recurse into the children, so keep this frame independent of nodes_.
    Style style;
    std::vector<NodeId> children;
    int main = kWidth;
    int cross = kHeight;
    Axes inner_known{};
    Axes inner_available{};
    // No limit in a scroll container, so children measure at their full main-axis length.
    std::optional<double> child_main_available;
    // The gap times one less than the child count: 3 children and gap 8 give 16, and none or one
    // gives 0.
    double gaps = 0.0;

    std::vector<Item> items;
    double hypothetical_sum = 0.0;  // the children's clamped bases
    double inner_main = 0.0;
    double inner_cross = 0.0;
    std::vector<double> cross_sizes;

    ContainerPass(const Node& node, KnownSize known, AvailableSpace available)
        : style(node.style), children(node.children) {
        main = style.direction == Direction::row ? kWidth : kHeight;
        cross = 1 - main;
        const Axes outer_known = axes(known);
        const Axes outer_available = axes(available);
        for (int axis : {kWidth, kHeight}) {
            inner_known[axis] = minus(outer_known[axis], padding_sum(style.padding, axis));
            inner_available[axis] =
                inner_known[axis] ? inner_known[axis]
                                  : minus(outer_available[axis], padding_sum(style.padding, axis));
        }
        child_main_available = style.scroll ? std::nullopt : inner_available[main];
        gaps = children.size() > 1 ? style.gap * double(children.size() - 1) : 0.0;
    }

    // A container without a length on `axis` takes its content's, within its own limits.
    double own_inner_length(int axis, double content) const {
        const Edges& pad = style.padding;
        // A row without a width fits its content into the room it is given.
        if (axis == kWidth && inner_available[axis])
            content = std::min(content, *inner_available[axis]);
        // Limits resolve with no parent length here. Example: inner room 200, content 250, padding
        // 10 and max 150 give min(250, 200) = 200, then clamp(210) = 150, so 140 inside.
        const Limits own = limits_of(style, axis, std::nullopt);
        return std::max(0.0, own.clamp(content + padding_sum(pad, axis)) - padding_sum(pad, axis));
    }
};

Align Tree::align_of(const ContainerPass& pass, NodeId child) const {
    return nodes_[child].style.align_self.value_or(pass.style.align_items);
}

Size Tree::measure_child(const ContainerPass& pass, NodeId child, const Axes& child_known,
                         const Axes& child_available) {
    // Measuring only: nothing is placed, the answer may come from the cache, and percentages
    // resolve against the container's inner lengths where known.
    return compute_node(child, known_of(child_known), available_of(child_available),
                        pass.inner_known[kWidth], pass.inner_known[kHeight], false);
}

void Tree::measure_items(ContainerPass& pass) {
    const int main = pass.main;
    const int cross = pass.cross;
    pass.items.reserve(pass.children.size());
    for (NodeId child : pass.children) {
        const Style& cs = nodes_[child].style;
        Item item{};
        item.id = child;
        item.main_limits = limits_of(cs, main, pass.inner_known[main]);
        item.cross_limits = limits_of(cs, cross, pass.inner_known[cross]);
        item.grow = cs.grow;
        // Scroll containers never shrink children; they keep their bases and overflow.
        item.shrink = pass.style.scroll ? 0.0 : cs.shrink;

        Axes child_known{};
        // Fixes the cross length for the measurement: the child's own length, else the container's
        // when the child stretches.
        if (auto own = size_of(cs, cross).resolve(pass.inner_known[cross])) {
            child_known[cross] = item.cross_limits.clamp(*own);
        } else if (align_of(pass, child) == Align::stretch && pass.inner_known[cross]) {
            child_known[cross] = item.cross_limits.clamp(*pass.inner_known[cross]);
        }
        if (auto own = size_of(cs, main).resolve(pass.inner_known[main])) {
            // An own main length is taken unclamped; the limits apply in hypothetical_sum and
            // during flexing.
            item.basis = *own;
        } else {
            Axes child_available{};
            child_available[main] = pass.child_main_available;
            child_available[cross] = pass.inner_available[cross];
            item.basis = get(measure_child(pass, child, child_known, child_available), main);
        }
        pass.hypothetical_sum += item.main_limits.clamp(item.basis);
        pass.items.push_back(item);
    }
}

void Tree::distribute_main(ContainerPass& pass) {
    const int main = pass.main;
    // Without a known length, the container takes the clamped bases plus gaps, within its own
    // limits.
    pass.inner_main = pass.inner_known[main]
                          ? *pass.inner_known[main]
                          : pass.own_inner_length(main, pass.hypothetical_sum + pass.gaps);
    // Gaps are taken off first so only the rest is shared: inner 300 with gaps of 16 distributes
    // 284.
    if (!pass.items.empty()) resolve_flexible_lengths(pass.items, pass.inner_main - pass.gaps);
}

void Tree::measure_cross(ContainerPass& pass) {
    const int main = pass.main;
    const int cross = pass.cross;
    pass.cross_sizes.assign(pass.items.size(), 0.0);
    double max_cross = 0.0;
    for (std::size_t i = 0; i < pass.items.size(); ++i) {
        const Item& item = pass.items[i];
        const Style& cs = nodes_[item.id].style;
        double size = 0.0;
        // Each item's cross size is its own length, else the container's when it stretches, else
        // measured with the main size fixed at the flexed target.
        if (auto own = size_of(cs, cross).resolve(pass.inner_known[cross])) {
            size = item.cross_limits.clamp(*own);
        } else if (align_of(pass, item.id) == Align::stretch && pass.inner_known[cross]) {
            size = item.cross_limits.clamp(*pass.inner_known[cross]);
        } else {
            Axes child_known{};
            child_known[main] = item.target;
            Axes child_available{};
            child_available[main] = item.target;
            child_available[cross] = pass.inner_available[cross];
            size = item.cross_limits.clamp(
                get(measure_child(pass, item.id, child_known, child_available), cross));
        }
        pass.cross_sizes[i] = size;
        max_cross = std::max(max_cross, size);
    }

    if (pass.inner_known[cross]) {
        pass.inner_cross = *pass.inner_known[cross];
        return;
    }
    pass.inner_cross = pass.own_inner_length(cross, max_cross);
    // Children that stretch take the cross size found from their siblings.
    for (std::size_t i = 0; i < pass.items.size(); ++i) {
        const Item& item = pass.items[i];
        // Only auto-sized stretch children take the line's size; ones with their own length keep
        // it.
        if (align_of(pass, item.id) == Align::stretch &&
            size_of(nodes_[item.id].style, cross).is_auto()) {
            pass.cross_sizes[i] = item.cross_limits.clamp(pass.inner_cross);
        }
    }
}

void Tree::place_items(NodeId id, const ContainerPass& pass) {
    const int main = pass.main;
    const int cross = pass.cross;
    const Edges& pad = pass.style.padding;
    Axes final_inner{};
    final_inner[main] = pass.inner_main;
    final_inner[cross] = pass.inner_cross;
    double cursor = padding_start(pad, main);
    double content_cross = 0.0;
    for (std::size_t i = 0; i < pass.items.size(); ++i) {
        const Item& item = pass.items[i];
        double offset = padding_start(pad, cross);
        // center and end split or take the leftover cross room, which goes negative when the child
        // is larger, so the child overhangs the start edge.
        switch (align_of(pass, item.id)) {
            case Align::center:
                offset += (pass.inner_cross - pass.cross_sizes[i]) / 2.0;
                break;
            case Align::end:
                offset += pass.inner_cross - pass.cross_sizes[i];
                break;
            case Align::start:
            case Align::stretch:
                break;
        }
        Axes child_known{};
        child_known[main] = item.target;
        child_known[cross] = pass.cross_sizes[i];
        // The child is laid out with both sizes fixed, which writes its whole subtree; its own
        // limits can still change the size, so the cursor advances by what it returns, not by the
        // target.
        const Size laid = compute_node(item.id, known_of(child_known), available_of(child_known),
                                       final_inner[kWidth], final_inner[kHeight], true);
        Rect& rect = nodes_[item.id].rect;
        (main == kWidth ? rect.x : rect.y) = cursor;
        (main == kWidth ? rect.y : rect.x) = offset;
        cursor += get(laid, main) + pass.style.gap;
        content_cross = std::max(content_cross, offset + get(laid, cross));
    }
    // The loop adds a gap after every item, the last one included, so one gap is taken back.
    if (!pass.items.empty()) cursor -= pass.style.gap;
    Size& content = nodes_[id].content;
    const double pad_end_main = padding_sum(pad, main) - padding_start(pad, main);
    const double pad_end_cross = padding_sum(pad, cross) - padding_start(pad, cross);
    (main == kWidth ? content.width : content.height) = cursor + pad_end_main;
    (main == kWidth ? content.height : content.width) = content_cross + pad_end_cross;
}

Size Tree::compute_container(NodeId id, KnownSize known, AvailableSpace available, bool perform) {
    ContainerPass pass(nodes_[id], known, available);
    measure_items(pass);
    distribute_main(pass);
    // The steps run in this order because each reads the previous one's results: bases, then
    // targets, then cross sizes.
    measure_cross(pass);

    const Edges& pad = pass.style.padding;
    Size result{};
    (pass.main == kWidth ? result.width : result.height) =
        pass.inner_main + padding_sum(pad, pass.main);
    (pass.main == kWidth ? result.height : result.width) =
        pass.inner_cross + padding_sum(pad, pass.cross);
    // Placement runs only for a perform pass; a measuring pass returns the size alone, which
    // compute_node then clamps.
    if (perform) place_items(id, pass);
    return result;
}

}  // namespace mirn::ui::layout
