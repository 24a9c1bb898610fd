#include "app/search_field.hpp"

#include <memory>

#include "app/app_identity.hpp"
#include "mirn_ui/widget/text.hpp"

namespace settings {

toolkit::WidgetBox make_search_field(const SearchText&) {
    // The toolkit's text input takes this place once it is part of the engine; until then the
    // field shows its placeholder under its id, and the search text arrives through the cell.
    auto field = std::make_unique<mirn::ui::widget::Text>(std::string(kSearchPlaceholder));
    field->with_size(kSearchTextSize)
        .with_tone(mirn::ui::widget::Text::Tone::muted)
        .with_id(std::string(kSearchFieldId));
    return field;
}

}  // namespace settings
