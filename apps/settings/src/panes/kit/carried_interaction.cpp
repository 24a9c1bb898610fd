/*
 * Keeps what the person is doing across a rebuild of a pane's page. carry_interaction walks the
 * old tree once, gathering by id the open drop-downs, the focused text inputs and the
 * CarriesInteraction widgets. Only if it found any does it walk the new tree and hand each widget
 * of the same id and kind its predecessor's state.
 */
#include "panes/kit/carried_interaction.hpp"

#include <map>
#include <string>

#include "ui/controls/dropdown.hpp"
#include "ui/controls/text_input.hpp"

namespace settings::panes {
namespace {

using mirn::toolkit::Walk;
using mirn::toolkit::Widget;
using mirn::ui::controls::Dropdown;
using mirn::ui::controls::TextInput;

// The controls the person is using on the shown page, by id.
struct InUse {
    // The pointers point into `before` and are used only while carry_interaction runs; emplace
    // keeps the first widget met for an id.
    std::map<std::string, const Dropdown*> lists;
    std::map<std::string, const TextInput*> fields;
    std::map<std::string, const Widget*> own;
};

void find_in_use(const Widget& widget, InUse& in_use) {
    // Widgets with no id or an empty id are skipped, but their children are still visited.
    if (auto id = widget.id(); id && !id->empty()) {
        if (const auto* list = dynamic_cast<const Dropdown*>(&widget); list && list->is_open()) {
            in_use.lists.emplace(std::string(*id), list);
        }
        if (const auto* field = dynamic_cast<const TextInput*>(&widget);
            field && field->is_focused()) {
            in_use.fields.emplace(std::string(*id), field);
        }
        if (dynamic_cast<const CarriesInteraction*>(&widget) != nullptr) {
            in_use.own.emplace(std::string(*id), &widget);
        }
    }
    widget.children([&](const Widget& child) {
        find_in_use(child, in_use);
        return Walk::Continue;
    });
}

// Dropdowns and text inputs receive a predecessor of their own type; a CarriesInteraction gets a
// plain Widget and must check its kind itself.
void hand_over(Widget& widget, const InUse& in_use) {
    if (auto id = widget.id(); id && !id->empty()) {
        const std::string key(*id);
        if (auto* list = dynamic_cast<Dropdown*>(&widget)) {
            if (auto found = in_use.lists.find(key); found != in_use.lists.end()) {
                list->carry_over(*found->second);
            }
        }
        if (auto* field = dynamic_cast<TextInput*>(&widget)) {
            if (auto found = in_use.fields.find(key); found != in_use.fields.end()) {
                field->carry_over(*found->second);
            }
        }
        if (auto* own = dynamic_cast<CarriesInteraction*>(&widget)) {
            if (auto found = in_use.own.find(key); found != in_use.own.end()) {
                own->carry_over_from(*found->second);
            }
        }
    }
    widget.children_mut([&](Widget& child) {
        hand_over(child, in_use);
        return Walk::Continue;
    });
}

}  // namespace

void carry_interaction(const Widget& before, Widget& after) {
    InUse in_use;
    find_in_use(before, in_use);
    // Nothing in use means the new tree is not walked at all.
    if (!in_use.lists.empty() || !in_use.fields.empty() || !in_use.own.empty()) {
        hand_over(after, in_use);
    }
}

}  // namespace settings::panes
