#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sidebar/section.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/leaf_widget.hpp"
#include "toolkit/local_state.hpp"
#include "ui/accessibility/selection.hpp"

namespace settings {

// The cell through which sidebar rows ask the application to select a section: a section index,
// or kNoSection when nothing is asked. An index marked with kFocusPage was asked for from the
// keyboard: the page takes the keyboard once it shows a control.
using SectionRequests = mirn::toolkit::LocalState<std::uint8_t>;
inline constexpr std::uint8_t kFocusPage = 0x80;

// One section in the navigation column. A row never selects its section itself: activating it
// publishes the section's index, and the application selects it at its next sync. UI thread only.
class SidebarRow final : public mirn::toolkit::LeafWidget,
                         public mirn::ui::accessibility::Selectable {
  public:
    static constexpr std::string_view kTypeName = "settings::sidebar::SidebarRow";
    static constexpr std::string_view kWidgetName = "SidebarRow";
    static constexpr double kBaseTextSize = 14.0;
    static constexpr double kMinHeight = 40.0;

    SidebarRow(Section section, Section selected, SectionRequests requests);

    Section section() const { return section_; }
    bool selected() const { return selected_; }
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }

    // Publishes the row's section index into the request cell; `focus_page` marks it as asked
    // from the keyboard.
    void activate(bool focus_page = false);

    std::string_view type_name() const override { return kTypeName; }
    std::string_view widget_name() const override { return kWidgetName; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    std::optional<std::string_view> id() const override;
    std::optional<mirn::toolkit::CursorCode> cursor_at(mirn::toolkit::Point point) const override;
    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override;
    bool is_focused() const override { return focused_; }
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    bool perform_action(mirn::toolkit::WidgetAction action, const mirn::toolkit::ActionValue& value,
                        mirn::toolkit::ActionOrigin origin) override;
    bool is_enabled() const override { return true; }
    bool is_selected() const override { return selected_; }
    std::optional<std::string> get_state() const override;
    // Only a change of the row's look asks for a repaint, so an idle sidebar is not redrawn.
    bool needs_redraw() const override { return redraw_; }
    // Its box follows the section's title and the theme's text scale (a new theme lays out the
    // whole window): once laid out the row asks for no pass of its own, else every turn of the
    // window laid out the whole page again.
    bool is_layout_dirty() const override;
    bool layout_needs_measure() const override { return is_layout_dirty(); }
    void mark_drawn() override { redraw_ = false; }

  private:
    void changed(mirn::toolkit::EventContext& context);

    SectionRequests requests_;
    double text_size_ = kBaseTextSize;
    Section section_;
    bool selected_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    bool focused_ = false;
    bool redraw_ = true;
    mirn::toolkit::LayoutNode node_;
};

}  // namespace settings
