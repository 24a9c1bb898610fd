/*
 * Builds lazily filled columns for item lists and adds a hint when a list was cut short. It also
 * maps a control's id back to the index of the item it belongs to.
 */
#include "view_builders/item_list.hpp"

#include <algorithm>
#include <utility>

#include "view_builders/view_builders.hpp"

namespace settings {

// Rows are built as they are needed, except that each id in built_at_once has its node built at
// once.
mirn::toolkit::WidgetBox item_list(ItemList list) {
    auto column = std::make_unique<mirn::ui::widget::LazyColumn>(
        list.count, std::move(list.row), std::move(list.find), std::move(list.heights));
    column->with_spacing(list.spacing);
    for (const std::string& id : list.built_at_once) column->build_node_with_id(id);
    return column;
}

void push_item_list(std::vector<mirn::toolkit::WidgetBox>& rows, ItemList list,
                    std::string_view noun, bool read_whole) {
    // An empty list adds neither a column nor a hint.
    if (list.count == 0) return;
    // The count is read before list is moved into the column.
    const std::size_t count = list.count;
    rows.push_back(item_list(std::move(list)));
    if (!read_whole) rows.push_back(hint_text(cut_list_text(count, noun)));
}

// E.g. 50 and "device" give "Only the first 50 devices are listed here; there may be more."; the
// plural is formed by adding "s".
std::string cut_list_text(std::size_t count, std::string_view noun) {
    return "Only the first " + std::to_string(count) + " " + std::string(noun) +
           "s are listed here; there may be more.";
}

// Prefixes are tried in order, and a prefix that fits but leaves an unknown key falls through to
// the next; e.g. "remove:b" with the prefix "remove:" and keys {"a", "b"} gives 1.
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
