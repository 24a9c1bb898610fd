#pragma once

#include <optional>
#include <string>
#include <utility>

#include "toolkit/identities.hpp"
#include "toolkit/leaf_widget.hpp"
#include "toolkit/reveal_request.hpp"
#include "ui/accessibility/heading.hpp"
#include "ui/draw/color.hpp"
#include "ui/layout/style.hpp"
#include "ui/text/text_renderer.hpp"

namespace mirn::ui::widget {

// A label, value or note: one line, or wrapped to the width it is given. A title is a heading
// of its level in the accessibility tree and is drawn as any text.
class Text final : public mirn::toolkit::LeafWidget,
                   public accessibility::HeadingLevel,
                   public mirn::toolkit::RevealRequester {
  public:
    enum class Tone { normal, muted, accent };

    explicit Text(std::string text);

    Text& with_size(double size);
    Text& wrapping();
    Text& with_id(std::string id);
    Text& with_weight(text::Weight weight);
    Text& with_tone(Tone tone);
    Text& with_color(draw::Color color);
    // Makes the text a heading of `level` (1 for a page's title) for assistive technology.
    Text& as_heading(int level);
    // Asks to be scrolled into view once it is first laid out: the text answers what the
    // person just did, wherever it sits on the page.
    Text& brought_into_view();
    layout::Style& style() { return style_; }

    void set_text(std::string text);
    const std::string& text() const { return text_; }
    double size() const { return size_; }
    bool wraps() const { return wrap_; }

    std::string_view type_name() const override { return mirn::toolkit::identity::kText.type_name; }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kText.widget_name;
    }
    std::optional<std::string_view> id() const override;
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    mirn::toolkit::Size measure(mirn::toolkit::Size available) const override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    int heading_level() const override { return heading_level_; }
    bool take_reveal_request() override { return std::exchange(reveal_, false); }
    bool needs_redraw() const override { return redraw_; }
    bool is_layout_dirty() const override;
    bool layout_needs_measure() const override { return is_layout_dirty(); }
    void mark_drawn() override;
    void draw_with_presence(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context,
                            const mirn::toolkit::PresenceContext& presence) override;

  private:
    text::TextStyle text_style(double text_scale) const;

    std::string text_;
    std::optional<std::string> id_;
    double size_ = 13.0;
    bool wrap_ = false;
    text::Weight weight_ = text::Weight::normal;
    Tone tone_ = Tone::normal;
    std::optional<draw::Color> color_;
    int heading_level_ = 0;
    bool reveal_ = false;
    layout::Style style_;
    double text_scale_ = 1.0;  // of the theme the last layout used
    mirn::toolkit::LayoutNode node_;
    bool redraw_ = true;    // the content changed since the last frame
    bool relayout_ = true;  // the content changed since the last layout
};

}  // namespace mirn::ui::widget
