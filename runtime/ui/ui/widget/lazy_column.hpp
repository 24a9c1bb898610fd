#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/identities.hpp"
#include "toolkit/widget.hpp"
#include "ui/layout/style.hpp"

namespace mirn::ui::widget {

// A column of many items of which only those in or near the window are built. An item further
// away stands in at its measured height (before any was measured, at the mean of those that
// were), each run of such items as one empty box, so that a layout pass costs what is built and is built by the first layout pass that finds it within one window's
// height of the window; a built item that has drifted more than two windows away is dropped
// again unless it holds the focus or the pointer. The first and last items and the neighbours
// of the item holding the focus stay built, so that Tab and Shift+Tab reach every item in turn
// however far the view was scrolled from the keyboard. A pass that found items to build marks the
// structure, and the loop lays out again before it draws, so a frame never shows a stand-in.
// An item not built yet is built on demand for the accessibility node it holds, and every item
// for a reader of the whole tree. UI thread only.
class LazyColumn final : public mirn::toolkit::Widget {
  public:
    using Builder = std::function<mirn::toolkit::WidgetBox(std::size_t index)>;
    // The item that holds the accessibility node with this id; none when no item does.
    using Finder = std::function<std::optional<std::size_t>(std::string_view id)>;

    // The measured heights of a list's items, shared by the columns that show the list one
    // after another (a page built anew after a change): a new column places its stand-ins where
    // the built items stood, so a scrolled view keeps its place.
    class Heights {
      public:
        std::optional<double> of(std::size_t index) const;
        // The mean of the measured heights; none before the first.
        std::optional<double> typical() const;
        void record(std::size_t index, double height);

      private:
        std::vector<std::optional<double>> heights_;
        double sum_ = 0.0;
        std::size_t measured_ = 0;
    };

    LazyColumn(std::size_t count, Builder build, Finder find,
               std::shared_ptr<Heights> heights = nullptr);

    LazyColumn& with_spacing(double spacing);

    std::size_t size() const { return items_.size(); }
    // The item when it is built; null while a stand-in shows in its place.
    mirn::toolkit::Widget* built(std::size_t index) const;

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kLazyColumn.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kLazyColumn.widget_name;
    }
    void sync(mirn::toolkit::SyncContext& context) override;
    bool update() override;
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    void draw_with_presence(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context,
                            const mirn::toolkit::PresenceContext& presence) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    void children(mirn::toolkit::ChildVisitor visit) const override;
    void children_mut(mirn::toolkit::ChildVisitorMut visit) override;
    bool build_node_with_id(std::string_view id) override;
    bool build_all_nodes() override;
    mirn::toolkit::Rect get_rect() const override { return rect_; }
    bool take_structure_dirty() override;
    bool needs_redraw() const override;
    void collect_damage(std::vector<mirn::toolkit::Rect>& damage) const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;

  private:
    struct Item {
        mirn::toolkit::WidgetBox widget;
        mirn::toolkit::LayoutNode node;
        std::optional<mirn::toolkit::Rect> placed;  // by the last pass, built or standing in
        // Built for an id: kept until it came near the window, where whoever asked for it
        // brings it, however many passes that takes.
        bool asked = false;
    };

    // Drops the built items the last pass placed far from the window, then builds those it
    // found near it.
    void refresh_built(double window);
    // Whether the item stays built wherever the window is: the list's first and last items,
    // one built for an id, and those next to the item that holds the focus or the pointer.
    bool kept_for_keys(std::size_t index) const;

    // What the last pass laid out: a built item, or a run of items standing in as one box.
    struct Segment {
        std::size_t first = 0;
        std::size_t end = 0;
        bool built = false;
        mirn::toolkit::LayoutNode node;
    };

    std::vector<Item> items_;
    std::vector<Segment> segments_;
    // The height the last pass gave an item never measured.
    double typical_ = 0.0;
    Builder build_;
    Finder find_;
    std::shared_ptr<Heights> heights_;
    layout::Style style_;
    std::vector<std::size_t> wanted_;
    mirn::toolkit::LayoutNode node_;
    mirn::toolkit::Rect rect_;
    bool built_ = false;
    bool structure_dirty_ = false;
};

}  // namespace mirn::ui::widget
