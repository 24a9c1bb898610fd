#include "view_builders/item_list.hpp"

#include <algorithm>
#include <utility>

namespace settings {

mirn::toolkit::WidgetBox item_list(ItemList list) {
    auto column = std::make_unique<mirn::ui::widget::LazyColumn>(
        list.count, std::move(list.row), std::move(list.find), std::move(list.heights));
    column->with_spacing(list.spacing);
    return column;
}

std::optional<std::size_t> item_of_control(std::string_view id,
                                           const std::vector<std::string_view>& prefixes,
                                           const std::vector<std::string>& keys) {
    for (std::string_view prefix : prefixes) {
        if (!id.starts_with(prefix)) continue;
        const std::string_view key = id.substr(prefix.size());
        const auto found = std::ranges::find(keys, key);
        if (found != keys.end()) return static_cast<std::size_t>(found - keys.begin());
    }
    return std::nullopt;
}

}  // namespace settings
