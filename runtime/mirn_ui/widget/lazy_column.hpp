#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "mirn_ui/layout/style.hpp"
#include "toolkit-bindings/identities.hpp"
#include "toolkit-bindings/widget.hpp"

namespace mirn::ui::widget {

// A column of many items of which only those in or near the window are built. An item further
// away stands in as an empty box of its measured height (before any was measured, of the mean
// of those that were) and is built by the first layout pass that finds it within one window's
// height of the window; a built item that has drifted more than two windows away is dropped
// again unless it holds the focus or the pointer. A pass that found items to build marks the
// structure, and the loop lays out again before it draws, so a frame never shows a stand-in.
// An item not built yet is built on demand for the accessibility node it holds, and every item
// for a reader of the whole tree. UI thread only.
class LazyColumn final : public toolkit::Widget {
  public:
    using Builder = std::function<toolkit::WidgetBox(std::size_t index)>;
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
    toolkit::Widget* built(std::size_t index) const;

    std::string_view type_name() const override {
        return toolkit::identity::kLazyColumn.type_name;
    }
    std::string_view widget_name() const override {
        return toolkit::identity::kLazyColumn.widget_name;
    }
    void sync(toolkit::SyncContext& context) override;
    bool update() override;
    toolkit::LayoutNode build_layout(toolkit::LayoutContext& context) override;
    void apply_layout(const toolkit::ComputedLayout& layout, toolkit::Point origin) override;
    void draw(toolkit::Canvas& canvas, const toolkit::DrawContext& context) override;
    void draw_with_presence(toolkit::Canvas& canvas, const toolkit::DrawContext& context,
                            const toolkit::PresenceContext& presence) override;
    toolkit::EventFlow handle_event(const toolkit::Event& event,
                                    toolkit::EventContext& context) override;
    void children(toolkit::ChildVisitor visit) const override;
    void children_mut(toolkit::ChildVisitorMut visit) override;
    bool build_node_with_id(std::string_view id) override;
    bool build_all_nodes() override;
    toolkit::Rect get_rect() const override { return rect_; }
    bool take_structure_dirty() override;
    bool needs_redraw() const override;
    void collect_damage(std::vector<toolkit::Rect>& damage) const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;

  private:
    struct Item {
        toolkit::WidgetBox widget;
        toolkit::LayoutNode node;
        std::optional<toolkit::Rect> placed;  // by the last pass, built or standing in
    };

    // Drops the built items the last pass placed far from the window, then builds those it
    // found near it.
    void refresh_built(double window);

    std::vector<Item> items_;
    Builder build_;
    Finder find_;
    std::shared_ptr<Heights> heights_;
    layout::Style style_;
    std::vector<std::size_t> wanted_;
    toolkit::LayoutNode node_;
    toolkit::Rect rect_;
    bool built_ = false;
    bool structure_dirty_ = false;
};

}  // namespace mirn::ui::widget
