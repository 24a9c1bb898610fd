#include "panes/kit/save_notice.hpp"

#include "view_builders/view_builders.hpp"

namespace settings::panes {

std::string not_saved_text(std::string_view error) {
    return "Your change was not saved: " + std::string(error);
}

mirn::toolkit::WidgetBox not_saved_card(std::string_view text) {
    return card("Not saved", hint_text(text));
}

}  // namespace settings::panes
