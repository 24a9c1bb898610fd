#pragma once

#include <span>
#include <string>
#include <string_view>

#include "toolkit/accessibility.hpp"
#include "ui/accessibility/tree.hpp"

namespace mirn::ui::accessibility {

// "generic", "window", "group", "heading", "text", "image", "button", "toggle", "slider",
// "text_input", "combo_box", "progress_bar", "list", "list_item", "scroll_area".
std::string_view role_name(mirn::toolkit::Role role);

// The tree as a JSON array of its top-level nodes. Each node is
//   {"role":"button","label":"Refresh","id":"settings.network.refresh","description":null,
//    "value":null,"bounds":[x0,y0,x1,y1],
//    "states":{"focusable":true,"focused":false,"selected":false,"enabled":true,"checked":null},
//    "range":null,"actions":["click"],"children":[...]}
// with "range" {"minimum":m,"maximum":M,"step":s} where the node has one, and "level" (1 for
// a page's title, 2 for a card's) before "children" on a heading node only. Members that are
// unknown are null; a bound that is not finite is written as null.
std::string tree_json(std::span<const TreeNode> roots);

}  // namespace mirn::ui::accessibility
