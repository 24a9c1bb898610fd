#include "app/search_field.hpp"

#include <memory>

#include "app/app_identity.hpp"
#include "ui/controls/text_input.hpp"

namespace settings {

mirn::toolkit::WidgetBox make_search_field(const SearchText& search_text) {
    auto field = mirn::ui::controls::TextInput::from_state(search_text);
    field->with_kind(mirn::ui::controls::InputKind::search)
        .with_id(std::string(kSearchFieldId))
        .with_placeholder(std::string(kSearchPlaceholder));
    return field;
}

}  // namespace settings
