/*
 * Marks a widget that is a control so that it takes the keyboard; any other widget passes through
 * unchanged, and first_field and way_back both apply this same mark.
 */
#include "view_builders/keyboard_landings.hpp"

#include "ui/controls/control.hpp"

namespace settings {
namespace {

mirn::toolkit::WidgetBox landing(mirn::toolkit::WidgetBox widget) {
    if (auto* control = dynamic_cast<mirn::ui::controls::Control*>(widget.get())) {
        control->set_lands_keyboard(true);
    }
    return widget;
}

}  // namespace

mirn::toolkit::WidgetBox first_field(mirn::toolkit::WidgetBox field) {
    return landing(std::move(field));
}

mirn::toolkit::WidgetBox way_back(mirn::toolkit::WidgetBox control) {
    return landing(std::move(control));
}

}  // namespace settings
