/*
 * Wraps the sidebar column in a widget that takes no room of its own: layout is handed to its
 * child, and its own rectangle is copied from the child's. Keyboard handling and the Tab entry
 * find the rows by walking the child tree on each call. This is a depth-first walk that stops at
 * each `SidebarRow`, so row order is tree order and no row pointer is kept between calls. The
 * accessibility node labels the whole list with the child's bounds.
 */
#include "shell/sidebar_list.hpp"

#include <vector>

#include "shell/sidebar_row.hpp"

namespace settings {
namespace {

void collect_rows(mirn::toolkit::Widget& widget, std::vector<SidebarRow*>& rows) {
    // A row ends the descent, so widgets nested inside a row are never searched.
    if (auto* row = dynamic_cast<SidebarRow*>(&widget)) {
        rows.push_back(row);
        return;
    }
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        collect_rows(child, rows);
        return mirn::toolkit::Walk::Continue;
    });
}

}  // namespace

SidebarList::SidebarList(mirn::toolkit::WidgetBox rows) { set_child(std::move(rows)); }

mirn::toolkit::LayoutNode SidebarList::build_layout(mirn::toolkit::LayoutContext& context) {
    built_ = true;
    return child() != nullptr ? child()->build_layout(context) : mirn::toolkit::LayoutNode{};
}

void SidebarList::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                               mirn::toolkit::Point origin) {
    if (child() == nullptr) return;
    child()->apply_layout(layout, origin);
    // The child's rectangle is kept as this list's bounds for the accessibility node.
    rect_ = child()->get_rect();
}

mirn::toolkit::EventFlow SidebarList::handle_event(const mirn::toolkit::Event& event,
                                                   mirn::toolkit::EventContext& context) {
    // The child sees the event first, so a row that consumes a key (Enter or Space) takes
    // precedence over list navigation.
    if (SingleChild::handle_event(event, context) == mirn::toolkit::EventFlow::Consumed) {
        return mirn::toolkit::EventFlow::Consumed;
    }
    const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event);
    if (key == nullptr || child() == nullptr) return mirn::toolkit::EventFlow::Ignored;
    const mirn::toolkit::Key pressed = key->key;
    if (pressed != mirn::toolkit::Key::Up && pressed != mirn::toolkit::Key::Down &&
        pressed != mirn::toolkit::Key::Home && pressed != mirn::toolkit::Key::End) {
        return mirn::toolkit::EventFlow::Ignored;
    }
    const mirn::toolkit::Modifiers& mods = key->modifiers;
    // Any modifier leaves the key to other handlers, so shortcuts such as Control+Home pass
    // through.
    if (mods.control || mods.alt || mods.super || mods.shift) {
        return mirn::toolkit::EventFlow::Ignored;
    }
    std::vector<SidebarRow*> rows;
    collect_rows(*child(), rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]->is_focused()) continue;
        std::size_t target = i;
        // Up on the first row leaves `target` at `i`, which is consumed below without moving.
        if (pressed == mirn::toolkit::Key::Up && i > 0) target = i - 1;
        if (pressed == mirn::toolkit::Key::Down && i + 1 < rows.size()) target = i + 1;
        if (pressed == mirn::toolkit::Key::Home) target = 0;
        // With five rows, End gives target 4.
        if (pressed == mirn::toolkit::Key::End) target = rows.size() - 1;
        // At the ends the key is still the list's, so the view around it does not scroll.
        if (target == i) return mirn::toolkit::EventFlow::Consumed;
        SidebarRow& next = *rows[target];
        // Focus moves first, then the row publishes its section request, without the focus-page
        // flag, so the keyboard stays in the list.
        context.request_focus(next);
        next.activate();
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    // When no row is focused, the keys are ignored, so arrow keys pressed elsewhere reach other
    // widgets.
    return mirn::toolkit::EventFlow::Ignored;
}

mirn::toolkit::Widget* SidebarList::tab_entry() {
    if (child() == nullptr) return nullptr;
    std::vector<SidebarRow*> rows;
    collect_rows(*child(), rows);
    for (SidebarRow* row : rows) {
        if (row->selected()) return row;
    }
    // With no rows there is no entry; when a search has left out the selected row, Tab enters at
    // the first match.
    return rows.empty() ? nullptr : rows.front();
}

std::optional<mirn::toolkit::AccessibilityNode> SidebarList::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::List;
    node.label = std::string(kSidebarListLabel);
    node.bounds = rect_;
    return node;
}

}  // namespace settings
