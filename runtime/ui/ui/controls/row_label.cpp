/*
 * Walks a widget tree depth-first and gives a row label to each Control in it whose own row label
 * is still empty, so labels set earlier stay.
 */
#include "ui/controls/row_label.hpp"

#include <string>

#include "ui/controls/control.hpp"

namespace mirn::ui::controls {
namespace {

// Calls `visit` with every control under and including `widget`, outermost first.
template <class Visit>
void each_control(mirn::toolkit::Widget& widget, const Visit& visit) {
    // Widgets that are not Controls are skipped but still walked into, so controls nested inside
    // plain containers are reached.
    if (auto* control = dynamic_cast<Control*>(&widget)) visit(*control);
    widget.children_mut([&visit](mirn::toolkit::Widget& child) {
        each_control(child, visit);
        return mirn::toolkit::Walk::Continue;
    });
}

}  // namespace

void label_controls(mirn::toolkit::Widget& widget, std::string_view label) {
    // An empty label could set nothing new, so the walk is skipped.
    if (label.empty()) return;
    each_control(widget, [label](Control& control) {
        if (control.row_label().empty()) control.set_row_label(std::string(label));
    });
}

}  // namespace mirn::ui::controls
