#pragma once

#include <memory>
#include <string>

#include "toolkit/identities.hpp"
#include "toolkit/widget.hpp"
#include "ui/accessibility/heading.hpp"

namespace mirn::ui::widget {

// A framed surface: an optional title with an optional header widget beside it, above a body.
// The title is a heading of the card's level in the accessibility tree.
class Card final : public mirn::toolkit::Widget, public accessibility::DrawnHeading {
  public:
    static constexpr double kPadding = 16.0;
    static constexpr double kSpacing = 12.0;
    static constexpr double kTitleSize = 15.0;

    // Frames the content without a title.
    explicit Card(std::unique_ptr<mirn::toolkit::Widget> body);
    Card(std::string title, std::unique_ptr<mirn::toolkit::Widget> header,
         std::unique_ptr<mirn::toolkit::Widget> body);

    const std::string& title() const { return title_; }
    mirn::toolkit::Widget* header() const { return header_.get(); }
    mirn::toolkit::Widget* body() const { return body_.get(); }

    std::string_view type_name() const override { return mirn::toolkit::identity::kCard.type_name; }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kCard.widget_name;
    }
    void sync(mirn::toolkit::SyncContext& context) override;
    // Passed to every child; true when any of them wants another turn.
    bool update() override;
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    mirn::toolkit::Size measure(mirn::toolkit::Size available) const override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    void children(mirn::toolkit::ChildVisitor visit) const override;
    void children_mut(mirn::toolkit::ChildVisitorMut visit) override;
    mirn::toolkit::Rect get_rect() const override { return rect_; }
    std::optional<accessibility::DrawnTitle> drawn_heading() const override;
    bool take_structure_dirty() override;
    void mark_drawn() override;
    void draw_with_presence(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context,
                            const mirn::toolkit::PresenceContext& presence) override;

  private:
    void draw_frame(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context);

    std::string title_;
    std::unique_ptr<mirn::toolkit::Widget> header_;
    std::unique_ptr<mirn::toolkit::Widget> body_;
    mirn::toolkit::LayoutNode node_;
    mirn::toolkit::LayoutNode title_node_;
    mirn::toolkit::Rect rect_;
    mirn::toolkit::Rect title_rect_;
    double text_scale_ = 1.0;
};

namespace card {

// The framed surface that pages group their settings in.
std::unique_ptr<mirn::toolkit::Widget> surface(std::string title,
                                               std::unique_ptr<mirn::toolkit::Widget> header,
                                               std::unique_ptr<mirn::toolkit::Widget> body);

}  // namespace card

}  // namespace mirn::ui::widget
