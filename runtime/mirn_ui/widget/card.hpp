#pragma once

#include <memory>
#include <string>

#include "mirn_ui/accessibility/heading.hpp"
#include "toolkit-bindings/identities.hpp"
#include "toolkit-bindings/widget.hpp"

namespace mirn::ui::widget {

// A framed surface: an optional title with an optional header widget beside it, above a body.
// The title is a heading of the card's level in the accessibility tree.
class Card final : public toolkit::Widget, public accessibility::DrawnHeading {
  public:
    static constexpr double kPadding = 16.0;
    static constexpr double kSpacing = 12.0;
    static constexpr double kTitleSize = 15.0;

    // Frames the content without a title.
    explicit Card(std::unique_ptr<toolkit::Widget> body);
    Card(std::string title, std::unique_ptr<toolkit::Widget> header,
         std::unique_ptr<toolkit::Widget> body);

    const std::string& title() const { return title_; }
    toolkit::Widget* header() const { return header_.get(); }
    toolkit::Widget* body() const { return body_.get(); }

    std::string_view type_name() const override { return toolkit::identity::kCard.type_name; }
    std::string_view widget_name() const override { return toolkit::identity::kCard.widget_name; }
    void sync(toolkit::SyncContext& context) override;
    // Passed to every child; true when any of them wants another turn.
    bool update() override;
    toolkit::LayoutNode build_layout(toolkit::LayoutContext& context) override;
    toolkit::Size measure(toolkit::Size available) const override;
    void apply_layout(const toolkit::ComputedLayout& layout, toolkit::Point origin) override;
    void draw(toolkit::Canvas& canvas, const toolkit::DrawContext& context) override;
    toolkit::EventFlow handle_event(const toolkit::Event& event,
                                    toolkit::EventContext& context) override;
    void children(toolkit::ChildVisitor visit) const override;
    void children_mut(toolkit::ChildVisitorMut visit) override;
    toolkit::Rect get_rect() const override { return rect_; }
    std::optional<accessibility::DrawnTitle> drawn_heading() const override;
    bool take_structure_dirty() override;
    void mark_drawn() override;
    void draw_with_presence(toolkit::Canvas& canvas, const toolkit::DrawContext& context,
                            const toolkit::PresenceContext& presence) override;

  private:
    void draw_frame(toolkit::Canvas& canvas, const toolkit::DrawContext& context);

    std::string title_;
    std::unique_ptr<toolkit::Widget> header_;
    std::unique_ptr<toolkit::Widget> body_;
    toolkit::LayoutNode node_;
    toolkit::LayoutNode title_node_;
    toolkit::Rect rect_;
    toolkit::Rect title_rect_;
    double text_scale_ = 1.0;
};

namespace card {

// The framed surface that pages group their settings in.
std::unique_ptr<toolkit::Widget> surface(std::string title, std::unique_ptr<toolkit::Widget> header,
                                         std::unique_ptr<toolkit::Widget> body);

}  // namespace card

}  // namespace mirn::ui::widget
