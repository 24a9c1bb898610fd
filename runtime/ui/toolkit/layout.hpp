#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "toolkit/geometry.hpp"

namespace mirn::toolkit {

// A handle to one node of the engine's layout tree, made during `build_layout`.
struct LayoutNode {
    std::uint32_t index = std::numeric_limits<std::uint32_t>::max();

    bool is_valid() const { return index != std::numeric_limits<std::uint32_t>::max(); }
    friend bool operator==(const LayoutNode&, const LayoutNode&) = default;
};

// The engine's layout-tree builder, handed to `build_layout` and the layout adjustments.
class LayoutContext {
  public:
    virtual ~LayoutContext() = default;

    virtual double scale() const = 0;
    // The window's size in logical units.
    virtual Size viewport() const = 0;
};

// The result of a layout pass, handed to `apply_layout`.
class ComputedLayout {
  public:
    virtual ~ComputedLayout() = default;

    // The node's box relative to its parent's; none for a node of another pass.
    virtual std::optional<Rect> box_of(LayoutNode node) const = 0;
};

}  // namespace mirn::toolkit
