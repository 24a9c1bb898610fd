#include "ui/controls/row_label.hpp"

#include <string>

#include "ui/controls/control.hpp"

namespace mirn::ui::controls {

void label_controls(mirn::toolkit::Widget& widget, std::string_view label) {
    if (label.empty()) return;
    if (auto* control = dynamic_cast<Control*>(&widget)) {
        if (control->row_label().empty()) control->set_row_label(std::string(label));
    }
    widget.children_mut([label](mirn::toolkit::Widget& child) {
        label_controls(child, label);
        return mirn::toolkit::Walk::Continue;
    });
}

}  // namespace mirn::ui::controls
