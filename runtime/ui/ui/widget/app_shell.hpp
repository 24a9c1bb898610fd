#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/identities.hpp"
#include "toolkit/widget.hpp"
#include "ui/focus/focus_request.hpp"

namespace mirn::ui::widget {

// The application frame: a navigation column (with an optional search field above it) beside
// the content. Below the breakpoint width, with narrow-screen support on, only one of the two is
// shown: the navigation until a selection is announced, then the content.
class AppShell final : public mirn::toolkit::Widget, public focus::FocusRequester {
  public:
    static constexpr double kDefaultNavWidth = 264.0;
    static constexpr double kDefaultBreakpoint = 720.0;
    static constexpr double kNavPadding = 12.0;

    AppShell(std::unique_ptr<mirn::toolkit::Widget> nav,
             std::unique_ptr<mirn::toolkit::Widget> content);

    AppShell& with_search(std::unique_ptr<mirn::toolkit::Widget> search);
    AppShell& with_narrow_screen(bool enabled);
    AppShell& with_id(std::string id);
    void set_nav_width(double width);
    void set_breakpoint(double width);

    void set_nav(std::unique_ptr<mirn::toolkit::Widget> nav);
    void set_content(std::unique_ptr<mirn::toolkit::Widget> content);
    // A section was chosen: in narrow mode the content replaces the navigation.
    void notify_selection();
    // Narrow mode: back to the navigation.
    void show_navigation();
    // The section was opened from the keyboard: the first control of the content takes the
    // keyboard as soon as the content shows one. Replacing the content drops the request.
    void focus_content();

    bool is_narrow() const { return narrow_; }
    bool nav_hidden() const { return narrow_ && nav_hidden_; }
    bool content_hidden() const { return narrow_ && !nav_hidden_; }
    double nav_width() const { return nav_width_; }
    double breakpoint() const { return breakpoint_; }
    // Where the content was laid out, in window units.
    mirn::toolkit::Rect content_area() const { return content_rect_; }
    mirn::toolkit::Rect nav_area() const { return nav_rect_; }
    mirn::toolkit::Widget* nav() const { return nav_.get(); }
    mirn::toolkit::Widget* content() const { return content_.get(); }
    mirn::toolkit::Widget* search() const { return search_.get(); }

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kAppShell.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kAppShell.widget_name;
    }
    std::optional<std::string_view> id() const override;
    void sync(mirn::toolkit::SyncContext& context) override;
    // Passed to every child; true when any of them wants another turn.
    bool update() override;
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    void children(mirn::toolkit::ChildVisitor visit) const override;
    void children_mut(mirn::toolkit::ChildVisitorMut visit) override;
    mirn::toolkit::Rect get_rect() const override { return rect_; }
    bool needs_idle_sync() const override;
    // The first control of the content, once asked for by `focus_content` and shown.
    mirn::toolkit::Widget* take_focus_request() override;
    bool needs_animation_frame() const override;
    bool take_structure_dirty() override;
    bool layout_needs_measure() const override;
    void draw_with_presence(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context,
                            const mirn::toolkit::PresenceContext& presence) override;

  private:
    bool shows_nav() const { return !narrow_ || !nav_hidden_; }
    bool shows_content() const { return !narrow_ || nav_hidden_; }

    std::unique_ptr<mirn::toolkit::Widget> nav_;
    std::unique_ptr<mirn::toolkit::Widget> content_;
    std::unique_ptr<mirn::toolkit::Widget> search_;
    std::optional<std::string> id_;
    bool narrow_enabled_ = false;
    double nav_width_ = kDefaultNavWidth;
    double breakpoint_ = kDefaultBreakpoint;
    bool narrow_ = false;
    bool nav_hidden_ = false;
    bool structure_dirty_ = false;
    bool relayout_ = true;
    bool focus_content_ = false;
    mirn::toolkit::LayoutNode node_;
    mirn::toolkit::LayoutNode nav_node_;
    mirn::toolkit::LayoutNode content_node_;
    mirn::toolkit::Rect rect_;
    mirn::toolkit::Rect nav_rect_;
    mirn::toolkit::Rect content_rect_;
};

}  // namespace mirn::ui::widget
