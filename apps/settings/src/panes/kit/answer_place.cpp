#include "panes/kit/answer_place.hpp"

#include <string>
#include <utility>
#include <vector>

#include "ui/controls/control.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/column.hpp"

namespace settings::panes {
namespace {

using mirn::toolkit::Walk;
using mirn::toolkit::Widget;

// Whether `widget` is the control `id` names: by its accessible id, or by the entry of the
// control document it keeps its value in (as a page's saves name their controls).
bool is_named(const Widget& widget, std::string_view id) {
    if (const auto* control = dynamic_cast<const mirn::ui::controls::Control*>(&widget);
        control != nullptr && control->document_key() == id) {
        return true;
    }
    const auto node = widget.accessibility();
    return node && node->id && *node->id == id;
}

// The widgets from `widget` down to the one with the accessible id, both ends included; empty
// when there is none.
bool path_to(Widget& widget, std::string_view id, std::vector<Widget*>& path) {
    path.push_back(&widget);
    if (is_named(widget, id)) return true;
    bool found = false;
    widget.children_mut([&](Widget& child) {
        found = path_to(child, id, path);
        return found ? Walk::Stop : Walk::Continue;
    });
    if (!found) path.pop_back();
    return found;
}

const Widget* find(const Widget& widget, std::string_view id) {
    if (is_named(widget, id)) return &widget;
    const Widget* found = nullptr;
    widget.children([&](const Widget& child) {
        found = find(child, id);
        return found != nullptr ? Walk::Stop : Walk::Continue;
    });
    return found;
}

const Widget* find_focused(const Widget& widget) {
    if (widget.is_focused() && widget.is_focusable()) return &widget;
    const Widget* found = nullptr;
    widget.children([&](const Widget& child) {
        found = find_focused(child);
        return found != nullptr ? Walk::Stop : Walk::Continue;
    });
    return found;
}

}  // namespace

bool place_by_control(Widget& page, std::string_view control, mirn::toolkit::WidgetBox& answer,
                      AnswerSide side) {
    if (!answer) return false;
    // An item of a long list may not be built yet.
    (void)page.build_node_with_id(control);
    std::vector<Widget*> path;
    if (!path_to(page, control, path)) return false;
    // The nearest column above the control, and the block of it that holds the control.
    for (std::size_t at = path.size() - 1; at > 0; --at) {
        // A card's own action stands in its header: what it says heads the card's body, in the
        // card it answers for, rather than under the whole card.
        if (auto* card = dynamic_cast<mirn::ui::widget::Card*>(path[at - 1]);
            card != nullptr && card->header() == path[at] && side == AnswerSide::Below) {
            if (auto* body = dynamic_cast<mirn::ui::widget::Column*>(card->body())) {
                body->insert(0, std::move(answer));
                return true;
            }
        }
        auto* column = dynamic_cast<mirn::ui::widget::Column*>(path[at - 1]);
        if (column == nullptr) continue;
        for (std::size_t index = 0; index < column->size(); ++index) {
            if (&column->child(index) != path[at]) continue;
            column->insert(side == AnswerSide::Below ? index + 1 : index, std::move(answer));
            return true;
        }
    }
    return false;
}

std::optional<mirn::toolkit::Rect> block_box(Widget& page, std::string_view control) {
    std::vector<Widget*> path;
    if (!path_to(page, control, path)) return std::nullopt;
    for (std::size_t at = path.size() - 1; at > 0; --at) {
        if (dynamic_cast<mirn::ui::widget::Column*>(path[at - 1]) != nullptr) {
            return path[at]->get_rect();
        }
    }
    return std::nullopt;
}

std::optional<mirn::toolkit::Rect> control_box(const Widget& page, std::string_view control) {
    const Widget* found = find(page, control);
    if (found == nullptr) return std::nullopt;
    return found->get_rect();
}

std::optional<std::string> focused_control(const Widget& page) {
    const Widget* focused = find_focused(page);
    if (focused == nullptr) return std::nullopt;
    auto node = focused->accessibility();
    if (!node || !node->id || node->id->empty()) return std::nullopt;
    return std::move(node->id);
}

}  // namespace settings::panes
