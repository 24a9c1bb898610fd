#pragma once

#include <optional>
#include <string>

#include "toolkit/geometry.hpp"

namespace mirn::ui::accessibility {

// The level of a page's title; the titles of the cards on it are one below.
inline constexpr int kPageHeadingLevel = 1;
inline constexpr int kCardHeadingLevel = 2;

// A widget whose own node is a heading (a page's title) answers its level beside
// mirn::toolkit::Widget; the tree reads it into the node's level.
class HeadingLevel {
  public:
    virtual ~HeadingLevel() = default;

    // 1 for the top level; 0 when the widget is not a heading now.
    virtual int heading_level() const = 0;

  protected:
    HeadingLevel() = default;
    HeadingLevel(const HeadingLevel&) = default;
    HeadingLevel& operator=(const HeadingLevel&) = default;
};

// A title a widget draws itself rather than through a child widget.
struct DrawnTitle {
    std::string label;
    mirn::toolkit::Rect bounds;
    int level = kCardHeadingLevel;
};

// A widget that draws a title of its own (a card) offers it beside mirn::toolkit::Widget; the tree
// puts it as a heading node before the nodes found below the widget, so that a screen reader
// meets the title before what it names.
class DrawnHeading {
  public:
    virtual ~DrawnHeading() = default;

    // None while the widget shows no title.
    virtual std::optional<DrawnTitle> drawn_heading() const = 0;

  protected:
    DrawnHeading() = default;
    DrawnHeading(const DrawnHeading&) = default;
    DrawnHeading& operator=(const DrawnHeading&) = default;
};

}  // namespace mirn::ui::accessibility
