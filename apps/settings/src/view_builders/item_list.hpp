#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/widget.hpp"
#include "ui/widget/lazy_column.hpp"

// The lists of items a page shows from the machine or another program (accounts, devices,
// printers, networks, updates, models). Such a list can hold thousands: every item the reading
// kept stands in one column, of which only the items near the window are built, so that a visit
// costs the same whatever the list holds and every item is reached by the wheel, by the keyboard
// and by id. UI thread only.
namespace settings {

struct ItemList {
    std::size_t count = 0;
    // Builds item `index`. It is called long after the view returned, as the item comes into
    // view: it owns (or shares) everything it reads.
    std::function<mirn::toolkit::WidgetBox(std::size_t index)> row;
    // The item whose block holds the control with this id: an item not built yet is built for
    // a press or an answer by id.
    mirn::ui::widget::LazyColumn::Finder find;
    // The measured heights of the items, kept by the pane across rebuilds of its page, so that
    // a page built anew stands where the last one did; none: measured afresh.
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights;
    double spacing = 0.0;
    // Controls whose items are built with the column rather than as they come into view: those
    // that take the keyboard when a press brings them (a new item's first field, a question's
    // way back), which the page base looks for in a page before it is laid out.
    std::vector<std::string> built_at_once = {};
};

// The column of the list's items.
mirn::toolkit::WidgetBox item_list(ItemList list);

// The list's items (item_list) pushed onto a card's rows, then, when the reader cut the list at
// its limit (`read_whole` false), the line saying that more `noun`s may exist than it kept.
void push_item_list(std::vector<mirn::toolkit::WidgetBox>& rows, ItemList list,
                    std::string_view noun, bool read_whole = true);
// "Only the first 256 devices are listed here; there may be more." for the list of `count` items
// its reader cut at its limit: how many it left out nobody counted.
std::string cut_list_text(std::size_t count, std::string_view noun);

// The item whose controls carry ids made of one of `prefixes` followed by the item's key, the
// keys in list order: how a page's Finder maps "settings.users.role.kim" back to "kim".
std::optional<std::size_t> item_of_control(std::string_view id,
                                           const std::vector<std::string_view>& prefixes,
                                           const std::vector<std::string>& keys);

}  // namespace settings
