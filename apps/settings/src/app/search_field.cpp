/*
 * Builds the search field over the shared text cell, and words how many sections a search found
 * for the field's status line.
 */
#include "app/search_field.hpp"

#include <memory>
#include <string_view>

#include "app/app_identity.hpp"
#include "ui/controls/text_input.hpp"

namespace settings {
namespace {

constexpr std::string_view kOneResult = "1 result";
constexpr std::string_view kResultsSuffix = " results";

}  // namespace

mirn::toolkit::WidgetBox make_search_field(const SearchText& search_text) {
    auto field = mirn::ui::controls::TextInput::from_state(search_text);
    field->with_kind(mirn::ui::controls::InputKind::search)
        .with_id(std::string(kSearchFieldId))
        .with_placeholder(std::string(kSearchPlaceholder));
    return field;
}

std::string search_status(const SidebarFilter& filter) {
    if (!filter.searching) return {};
    const std::size_t found = filter.found.count();
    // A search that found nothing shows the filter's hint. One match reads "1 result"; three read
    // "3 results".
    if (found == 0) return filter.hint;
    if (found == 1) return std::string(kOneResult);
    return std::to_string(found) + std::string(kResultsSuffix);
}

}  // namespace settings
