#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "ui/layout/style.hpp"

namespace mirn::ui::layout {

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = UINT32_MAX;

struct Size {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const Size&) const = default;
};

// A length per axis that the caller already fixed (none: still to be found).
struct KnownSize {
    std::optional<double> width;
    std::optional<double> height;
    bool operator==(const KnownSize&) const = default;
};

// Room offered per axis: a definite length, or none for unconstrained (as inside a scroll view).
struct AvailableSpace {
    std::optional<double> width;
    std::optional<double> height;
    bool operator==(const AvailableSpace&) const = default;
};

// Position relative to the parent's top-left corner, and size, of a laid-out node.
struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const Rect&) const = default;
};

// Measures a leaf's content box (padding excluded): a known axis must be answered as given.
using MeasureFn = std::function<Size(KnownSize known, AvailableSpace available)>;

// A single-line flexbox tree, rebuilt by the window loop whenever the widget structure or the
// window size changes, then computed once per frame. UI thread only.
class Tree {
  public:
    NodeId add_node(const Style& style, std::span<const NodeId> children = {});
    NodeId add_leaf(const Style& style, MeasureFn measure);
    void add_child(NodeId parent, NodeId child);
    void set_style(NodeId node, const Style& style);
    void clear();

    const Style& style(NodeId node) const { return nodes_.at(node).style; }
    std::span<const NodeId> children(NodeId node) const;
    std::size_t size() const { return nodes_.size(); }
    bool contains(NodeId node) const { return node < nodes_.size(); }

    // Registration of the widget that owns a node; the tree never dereferences it.
    void set_widget(NodeId node, const void* widget);
    const void* widget(NodeId node) const;
    NodeId node_of(const void* widget) const;

    // Lays out the subtree at `root` in the given space; the root sits at (0, 0).
    void compute(NodeId root, AvailableSpace available);

    // The computed rectangle; all zero for a node the tree does not hold.
    Rect layout(NodeId node) const;
    // The extent of a node's children measured from its top-left corner, padding included:
    // what a scroll view scrolls over.
    Size content_size(NodeId node) const;

  private:
    struct CacheEntry {
        KnownSize known;
        AvailableSpace available;
        Size result;
    };
    struct Node {
        Style style;
        std::vector<NodeId> children;
        MeasureFn measure;
        const void* widget = nullptr;
        Rect rect;
        Size content;
        std::vector<CacheEntry> cache;
    };

    Size compute_node(NodeId id, KnownSize known, AvailableSpace available,
                      std::optional<double> parent_width, std::optional<double> parent_height,
                      bool perform);
    Size compute_leaf(Node& node, KnownSize known, AvailableSpace available);
    // A container's layout in four steps: the children's bases (measure), the container's main
    // length shared out among them (distribute, with the freeze loop), their cross lengths, and
    // their positions (place, only when `perform`).
    struct ContainerPass;
    Size compute_container(NodeId id, KnownSize known, AvailableSpace available, bool perform);
    void measure_items(ContainerPass& pass);
    void distribute_main(ContainerPass& pass);
    void measure_cross(ContainerPass& pass);
    void place_items(NodeId id, const ContainerPass& pass);
    Align align_of(const ContainerPass& pass, NodeId child) const;
    Size measure_child(const ContainerPass& pass, NodeId child,
                       const std::array<std::optional<double>, 2>& child_known,
                       const std::array<std::optional<double>, 2>& child_available);

    std::vector<Node> nodes_;
};

}  // namespace mirn::ui::layout
