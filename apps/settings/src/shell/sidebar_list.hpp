#pragma once

#include <string_view>

#include "toolkit/single_child.hpp"
#include "ui/focus/tab_group.hpp"

namespace settings {

// What the sidebar list is called to a screen reader.
inline constexpr std::string_view kSidebarListLabel = "Sections";

// The sidebar's rows as one list, for a screen reader and the keyboard: it is the list node the
// rows sit in; Up and Down on a focused row move the focus to the row above or below, Home and
// End to the first and last, and open its section, as in any list; and the list is one Tab
// stop, entered at the selected row. It takes no room of its own: its child is laid out in its
// place. UI thread only.
class SidebarList final : public mirn::toolkit::SingleChild, public mirn::ui::focus::TabGroup {
  public:
    static constexpr std::string_view kTypeName = "settings::shell::SidebarList";
    static constexpr std::string_view kWidgetName = "SidebarList";

    explicit SidebarList(mirn::toolkit::WidgetBox rows);

    std::string_view type_name() const override { return kTypeName; }
    std::string_view widget_name() const override { return kWidgetName; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    // The selected row, else the first (a search that left the selected section out).
    mirn::toolkit::Widget* tab_entry() override;
};

}  // namespace settings
