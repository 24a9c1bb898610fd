#pragma once

#include <limits>
#include <optional>

namespace mirn::ui::layout {

enum class Direction { row, column };

// Placement of children on the cross axis of their container.
enum class Align { start, center, end, stretch };

// A length in logical units: unset (auto), fixed points, or a percentage of the parent's
// content box on the same axis.
class Dimension {
  public:
    static constexpr Dimension automatic() { return Dimension{Kind::automatic, 0.0}; }
    static constexpr Dimension points(double value) { return Dimension{Kind::points, value}; }
    static constexpr Dimension percent(double value) { return Dimension{Kind::percent, value}; }

    constexpr bool is_auto() const { return kind_ == Kind::automatic; }

    // The length in units, or none when it is auto or a percentage of an indefinite length.
    constexpr std::optional<double> resolve(std::optional<double> parent) const {
        switch (kind_) {
            case Kind::points:
                return value_;
            case Kind::percent:
                if (parent) return *parent * value_ / 100.0;
                return std::nullopt;
            case Kind::automatic:
                break;
        }
        return std::nullopt;
    }

    constexpr bool operator==(const Dimension&) const = default;

  private:
    enum class Kind { automatic, points, percent };
    constexpr Dimension(Kind kind, double value) : kind_(kind), value_(value) {}
    Kind kind_;
    double value_;
};

struct Edges {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    static constexpr Edges all(double v) { return {v, v, v, v}; }
    static constexpr Edges symmetric(double horizontal, double vertical) {
        return {horizontal, vertical, horizontal, vertical};
    }
    constexpr double horizontal() const { return left + right; }
    constexpr double vertical() const { return top + bottom; }
    constexpr bool operator==(const Edges&) const = default;
};

struct Style {
    Direction direction = Direction::column;
    double gap = 0.0;
    Edges padding{};

    Dimension width = Dimension::automatic();
    Dimension height = Dimension::automatic();
    Dimension min_width = Dimension::automatic();
    Dimension min_height = Dimension::automatic();
    Dimension max_width = Dimension::automatic();
    Dimension max_height = Dimension::automatic();

    double grow = 0.0;
    double shrink = 1.0;

    Align align_items = Align::stretch;
    std::optional<Align> align_self{};

    // A scroll container: its children see indefinite space on the main axis and never shrink,
    // so the content may be longer than the container.
    bool scroll = false;

    bool operator==(const Style&) const = default;
};

}  // namespace mirn::ui::layout
