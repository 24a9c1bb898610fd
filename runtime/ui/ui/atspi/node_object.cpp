// The interfaces of one node's object on the accessibility bus: what it is, where it is, what
// it does, and its value and text where it has them.
#include <sdbus-c++/sdbus-c++.h>

#include "ui/atspi/bridge_impl.hpp"
#include "ui/atspi/text_offsets.hpp"

namespace mirn::ui::atspi {
namespace {

// Roles whose objects get the Text interface. This is decided from the node's shape once, when its
// object is exported and its interfaces are registered.
bool reads_text(const SnapshotNode& node) {
    switch (node.node.role) {
        case mirn::toolkit::Role::Text:
        case mirn::toolkit::Role::Heading:
        case mirn::toolkit::Role::TextInput:
        case mirn::toolkit::Role::ComboBox:
            return true;
        default:
            return false;
    }
}

// A node offers Value when it carries a numeric range, or when it is a slider or progress bar even
// without one. Without a range it then reports 0 to 100 with no step, from the range lambda in
// export_node.
bool has_value(const SnapshotNode& node) {
    return node.node.range.has_value() || node.node.role == mirn::toolkit::Role::Slider ||
           node.node.role == mirn::toolkit::Role::ProgressBar;
}

}  // namespace

// Every handler registered here looks the list up again through node(key). Answers therefore
// follow the tree of the current turn, and a list that is no longer shown fails with
// UnknownObject. The interface's name is appended to `interfaces` so that GetInterfaces reports
// it.
void Bridge::Impl::export_selection(sdbus::IObject& o, const std::string& key,
                                    std::vector<std::string>& interfaces) {
    const std::string sel(kSelection);
    interfaces.push_back(sel);
    // The list's children that are selected, in order.
    const auto selected = [this, key] {
        std::vector<int> out;
        for (int child : node(key).children) {
            if (snapshot.at(child).selected) out.push_back(child);
        }
        return out;
    };
    // Maps a position among all the list's children to a snapshot index. It gives -1 when the
    // position is out of range: with three children, both 3 and -1 give -1.
    const auto child_at = [this, key](std::int32_t i) -> int {
        const auto& children = node(key).children;
        if (i < 0 || static_cast<std::size_t>(i) >= children.size()) return -1;
        return children[static_cast<std::size_t>(i)];
    };
    o.registerProperty("NSelectedChildren").onInterface(sel).withGetter([selected] {
        return static_cast<std::int32_t>(selected().size());
    });
    // Here i counts only selected children. With children A, B (selected) and C (selected), i = 1
    // gives C. Out of range answers the null reference instead of raising an error.
    o.registerMethod("GetSelectedChild").onInterface(sel).implementedAs(
        [this, selected](std::int32_t i) {
            const std::vector<int> chosen = selected();
            if (i < 0 || static_cast<std::size_t>(i) >= chosen.size()) {
                return Reference(std::string(), sdbus::ObjectPath(std::string(kNullPath)));
            }
            return reference_of(chosen[static_cast<std::size_t>(i)]);
        });
    // Unlike GetSelectedChild, i here counts all children; an out-of-range position simply answers
    // false.
    o.registerMethod("IsChildSelected").onInterface(sel).implementedAs(
        [this, child_at](std::int32_t i) {
            const int child = child_at(i);
            return child >= 0 && snapshot.at(child).selected;
        });
    // Choosing a child is pressing it: a sidebar row opens its section; an option of a
    // dropdown's list becomes the dropdown's value.
    o.registerMethod("SelectChild").onInterface(sel).implementedAs(
        [this, key, child_at](std::int32_t i) {
            const int child = child_at(i);
            if (child < 0) return false;
            const SnapshotNode& item = snapshot.at(child);
            // A row with an id is pressed itself. perform answers false when this turn has no
            // activator, or when the activator gives no result.
            if (item.node.id) return perform(item, "click");
            // An item without an id can only be chosen through its list's parent. This works only
            // when that parent is a combo box, whose value then becomes the item's label.
            const int owner = node(key).parent;
            if (owner < 0 || snapshot.at(owner).node.role != mirn::toolkit::Role::ComboBox) {
                return false;
            }
            const std::string choice = item.node.label;
            return perform(snapshot.at(owner), "set-value", choice);
        });
    // Deselecting and selecting all are refused with false, so the selection changes only by
    // choosing one child.
    for (const char* refused : {"DeselectSelectedChild", "DeselectChild"}) {
        o.registerMethod(refused).onInterface(sel).implementedAs(
            [](std::int32_t) { return false; });
    }
    o.registerMethod("SelectAll").onInterface(sel).implementedAs([] { return false; });
    o.registerMethod("ClearSelection").onInterface(sel).implementedAs([] { return false; });
}

// Creates the object at the node's path and registers Accessible, Component and Action on it, then
// Value, Text, EditableText and Selection according to the shape's range and role. The handlers
// capture only the key and resolve it through node() on each call; node() refreshes first and
// throws UnknownObject once the node is gone. The finished object replaces whatever was stored
// under the key in `objects`.
void Bridge::Impl::export_node(const std::string& key, const SnapshotNode& shape) {
    auto object = sdbus::createObject(*connection, std::string(kNodePathPrefix) + key);
    sdbus::IObject& o = *object;
    const std::string acc(kAccessible);
    const std::string com(kComponent);
    const std::string act(kAction);
    std::vector<std::string> interfaces{acc, com, act};

    o.registerProperty("Name").onInterface(acc).withGetter(
        [this, key] { return node(key).node.label; });
    o.registerProperty("Description").onInterface(acc).withGetter([this, key] {
        return description_of(node(key));
    });
    // For a top-level node the parent index is negative, and reference_of then names the
    // application root.
    o.registerProperty("Parent").onInterface(acc).withGetter(
        [this, key] { return reference_of(node(key).parent); });
    o.registerProperty("ChildCount").onInterface(acc).withGetter([this, key] {
        return static_cast<std::int32_t>(node(key).children.size());
    });
    // No locale is reported; an empty string is answered for every node.
    o.registerProperty("Locale").onInterface(acc).withGetter([] { return std::string(); });
    o.registerProperty("AccessibleId").onInterface(acc).withGetter([this, key] {
        return node(key).node.id.value_or(std::string());
    });
    // Out of range answers the null reference, not an error, as GetSelectedChild does.
    o.registerMethod("GetChildAtIndex").onInterface(acc).implementedAs([this, key](std::int32_t i) {
        const SnapshotNode& n = node(key);
        if (i < 0 || static_cast<std::size_t>(i) >= n.children.size()) {
            return Reference(std::string(), sdbus::ObjectPath(std::string(kNullPath)));
        }
        return reference_of(n.children[static_cast<std::size_t>(i)]);
    });
    o.registerMethod("GetChildren").onInterface(acc).implementedAs([this, key] {
        std::vector<Reference> out;
        for (int child : node(key).children) out.push_back(reference_of(child));
        return out;
    });
    o.registerMethod("GetIndexInParent").onInterface(acc).implementedAs([this, key] {
        return static_cast<std::int32_t>(node(key).index_in_parent);
    });
    // DescribedBy names the single describing node. DescriptionFor names every node this one
    // describes, in the snapshot's order; a node with neither gets an empty set.
    o.registerMethod("GetRelationSet").onInterface(acc).implementedAs([this, key] {
        const SnapshotNode& n = node(key);
        std::vector<sdbus::Struct<std::uint32_t, std::vector<Reference>>> out;
        if (n.described_by >= 0) {
            out.emplace_back(static_cast<std::uint32_t>(AtRelation::DescribedBy),
                             std::vector<Reference>{reference_of(n.described_by)});
        }
        if (!n.description_for.empty()) {
            std::vector<Reference> controls;
            for (int described : n.description_for) controls.push_back(reference_of(described));
            out.emplace_back(static_cast<std::uint32_t>(AtRelation::DescriptionFor),
                             std::move(controls));
        }
        return out;
    });
    o.registerMethod("GetRole").onInterface(acc).implementedAs(
        [this, key] { return static_cast<std::uint32_t>(role_of(node(key))); });
    o.registerMethod("GetRoleName").onInterface(acc).implementedAs([this, key] {
        return std::string(role_name_of(role_of(node(key))));
    });
    // The same text as GetRoleName: role names are not translated here.
    o.registerMethod("GetLocalizedRoleName").onInterface(acc).implementedAs([this, key] {
        return std::string(role_name_of(role_of(node(key))));
    });
    // The state set travels as two 32-bit words, the first two of what states_of returns.
    o.registerMethod("GetState").onInterface(acc).implementedAs([this, key] {
        const auto words = states_of(node(key));
        return std::vector<std::uint32_t>{words[0], words[1]};
    });
    o.registerMethod("GetAttributes").onInterface(acc).implementedAs([this, key] {
        const SnapshotNode& n = node(key);
        Attributes out;
        if (n.node.id) out.emplace("id", *n.node.id);
        // The level attribute is only present for a positive level; zero means none is given.
        if (n.level > 0) out.emplace("level", std::to_string(n.level));
        // What a screen reader says for the value: as the page means it, not the raw number.
        if (n.node.role == mirn::toolkit::Role::Slider && n.node.value) {
            out.emplace("valuetext", value_text(n));
        }
        return out;
    });
    // Every node belongs to the same application, whose object is the root reference.
    o.registerMethod("GetApplication").onInterface(acc).implementedAs([this] {
        return reference({});
    });

    // The point is brought into window units before the test, and the bounds are half-open. With
    // x0 = 10, x1 = 20, zoom 2 and screen origin 100, screen x 130 becomes (130 - 100) / 2 = 15,
    // which is inside; window x 20 is outside.
    o.registerMethod("Contains")
        .onInterface(com)
        .implementedAs([this, key](std::int32_t x, std::int32_t y, std::uint32_t coords) {
            const auto [wx, wy] = to_window(x, y, coords);
            const mirn::toolkit::Rect& r = node(key).node.bounds;
            return wx >= r.x0 && wx < r.x1 && wy >= r.y0 && wy < r.y1;
        });
    o.registerMethod("GetAccessibleAtPoint")
        .onInterface(com)
        .implementedAs([this, key](std::int32_t x, std::int32_t y, std::uint32_t coords) {
            // Called for its side effects only: it refreshes and throws for a vanished node, so
            // find(key) below cannot come back negative.
            node(key);
            const auto [wx, wy] = to_window(x, y, coords);
            // The search starts at this node, so only it and its descendants can be found; a miss
            // answers the null reference.
            const int found = snapshot.node_at(snapshot.find(key), wx, wy);
            if (found < 0)
                return Reference(std::string(), sdbus::ObjectPath(std::string(kNullPath)));
            return reference_of(found);
        });
    o.registerMethod("GetExtents")
        .onInterface(com)
        .implementedAs(
            [this, key](std::uint32_t coords) { return extents(node(key).node.bounds, coords); });
    // The first two fields of the extents, in the coordinates asked for.
    o.registerMethod("GetPosition")
        .onInterface(com)
        .implementedAs([this, key](std::uint32_t coords) {
            const Extents e = extents(node(key).node.bounds, coords);
            return std::tuple<std::int32_t, std::int32_t>{std::get<0>(e), std::get<1>(e)};
        });
    // Size does not depend on the origin, so window coordinates are used whatever the caller's
    // frame. Zoom still applies: a width of 50 at zoom 1.5 reports 75.
    o.registerMethod("GetSize").onInterface(com).implementedAs([this, key] {
        const Extents e = extents(node(key).node.bounds, kCoordWindow);
        return std::tuple<std::int32_t, std::int32_t>{std::get<2>(e), std::get<3>(e)};
    });
    // Layer, stacking order and opacity are fixed for every node.
    o.registerMethod("GetLayer").onInterface(com).implementedAs([] { return kLayerWidget; });
    o.registerMethod("GetMDIZOrder").onInterface(com).implementedAs([] { return std::int16_t{0}; });
    o.registerMethod("GetAlpha").onInterface(com).implementedAs([] { return 1.0; });
    // Only a focusable node is offered to the focuser. On success, focus marks the tree dirty and
    // acted so the change is heard after the turn.
    o.registerMethod("GrabFocus").onInterface(com).implementedAs([this, key] {
        const SnapshotNode& n = node(key);
        return n.node.focusable && focus(n);
    });

    // The count leaves out SetValue through doable, and GetName, GetActions and DoAction index
    // that same filtered list so that positions agree.
    o.registerProperty("NActions").onInterface(act).withGetter([this, key] {
        return static_cast<std::int32_t>(doable(node(key).node).size());
    });
    // The list is rebuilt on each call, so an index means what the node offers in the current
    // tree.
    const auto action_at = [this,
                            key](std::int32_t i) -> std::optional<mirn::toolkit::WidgetAction> {
        const auto list = doable(node(key).node);
        if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return std::nullopt;
        return list[static_cast<std::size_t>(i)];
    };
    const auto name_at = [action_at](std::int32_t i) {
        const auto action = action_at(i);
        return action ? std::string(mirn::toolkit::action_name(*action)) : std::string();
    };
    // Localized and plain names are the same text, and an unknown index gives an empty name.
    o.registerMethod("GetName").onInterface(act).implementedAs(name_at);
    o.registerMethod("GetLocalizedName").onInterface(act).implementedAs(name_at);
    o.registerMethod("GetDescription").onInterface(act).implementedAs([](std::int32_t) {
        return std::string();
    });
    o.registerMethod("GetKeyBinding").onInterface(act).implementedAs([](std::int32_t) {
        return std::string();
    });
    // Each entry is name, localized name and an empty key binding.
    o.registerMethod("GetActions").onInterface(act).implementedAs([this, key] {
        std::vector<sdbus::Struct<std::string, std::string, std::string>> out;
        for (mirn::toolkit::WidgetAction action : doable(node(key).node)) {
            const std::string name(mirn::toolkit::action_name(action));
            out.emplace_back(name, name, std::string());
        }
        return out;
    });
    // An index with no action raises InvalidArgs. A known action that cannot be carried out
    // answers false from perform.
    o.registerMethod("DoAction")
        .onInterface(act)
        .implementedAs([this, key, action_at](std::int32_t i) {
            const auto action = action_at(i);
            if (!action) throw sdbus::Error(std::string(kInvalidArgs), "no such action");
            return perform(node(key), mirn::toolkit::action_name(*action));
        });

    if (has_value(shape)) {
        const std::string val(kValue);
        interfaces.push_back(val);
        const auto range = [this, key] {
            return node(key).node.range.value_or(mirn::toolkit::NumericRange{0.0, 100.0, 0.0});
        };
        o.registerProperty("MinimumValue").onInterface(val).withGetter([range] {
            return range().minimum;
        });
        o.registerProperty("MaximumValue").onInterface(val).withGetter([range] {
            return range().maximum;
        });
        o.registerProperty("MinimumIncrement").onInterface(val).withGetter([range] {
            return range().step;
        });
        o.registerProperty("Text").onInterface(val).withGetter(
            [this, key] { return value_text(node(key)); });
        // A missing value reads as 0, and so does unreadable text, since parse_number leaves its
        // result at 0 when from_chars fails.
        o.registerProperty("CurrentValue")
            .onInterface(val)
            .withGetter([this, key] { return parse_number(node(key).node.value); })
            .withSetter([this, key](const double& value) {
                // The new value goes through the SetValue action as the shortest round-trip text,
                // so 0.5 is sent as "0.5". A refusal is not reported to the caller.
                perform(node(key),
                        mirn::toolkit::action_name(mirn::toolkit::WidgetAction::SetValue),
                        number_text(value));
            });
    }

    if (reads_text(shape)) {
        const std::string txt(kText);
        interfaces.push_back(txt);
        o.registerProperty("CharacterCount").onInterface(txt).withGetter([this, key] {
            return static_cast<std::int32_t>(character_count(text_of(node(key))));
        });
        // A node that is not an input reports its caret at offset 0.
        o.registerProperty("CaretOffset").onInterface(txt).withGetter([this, key] {
            const SnapshotNode& n = node(key);
            // An input's caret is taken to rest after its text.
            if (n.node.role != mirn::toolkit::Role::TextInput) return std::int32_t{0};
            return static_cast<std::int32_t>(character_count(text_of(n)));
        });
        o.registerMethod("GetText").onInterface(txt).implementedAs(
            [this, key](std::int32_t from, std::int32_t to) {
                return characters(text_of(node(key)), from, to);
            });
        // Both names share one handler, so they always answer alike.
        for (const char* method : {"GetTextAtOffset", "GetStringAtOffset"}) {
            o.registerMethod(method).onInterface(txt).implementedAs(
                [this, key](std::int32_t offset, std::uint32_t boundary) {
                    return text_at(text_of(node(key)), offset, boundary);
                });
        }
        o.registerMethod("GetTextBeforeOffset")
            .onInterface(txt)
            .implementedAs([this, key](std::int32_t offset, std::uint32_t boundary) {
                return text_before(text_of(node(key)), offset, boundary);
            });
        o.registerMethod("GetTextAfterOffset")
            .onInterface(txt)
            .implementedAs([this, key](std::int32_t offset, std::uint32_t boundary) {
                return text_after(text_of(node(key)), offset, boundary);
            });
        o.registerMethod("GetCharacterAtOffset")
            .onInterface(txt)
            .implementedAs(
                [this, key](std::int32_t offset) { return character_at(text_of(node(key)), offset); });
        // No text selection is ever reported, and moving the caret is refused.
        o.registerMethod("GetNSelections").onInterface(txt).implementedAs([] {
            return std::int32_t{0};
        });
        o.registerMethod("GetSelection").onInterface(txt).implementedAs([](std::int32_t) {
            return std::tuple<std::int32_t, std::int32_t>{0, 0};
        });
        o.registerMethod("SetCaretOffset").onInterface(txt).implementedAs([](std::int32_t) {
            return false;
        });
        o.registerMethod("GetDefaultAttributes").onInterface(txt).implementedAs([] {
            return Attributes{};
        });
        o.registerMethod("GetDefaultAttributeSet").onInterface(txt).implementedAs([] {
            return Attributes{};
        });
        // A single run with no attributes covers the whole text, from 0 to the character count,
        // whatever offset is asked.
        o.registerMethod("GetAttributes").onInterface(txt).implementedAs([this, key](std::int32_t) {
            return std::tuple<Attributes, std::int32_t, std::int32_t>{
                Attributes{}, 0, character_count(text_of(node(key)))};
        });
        o.registerMethod("GetAttributeRun")
            .onInterface(txt)
            .implementedAs([this, key](std::int32_t, bool) {
                return std::tuple<Attributes, std::int32_t, std::int32_t>{
                    Attributes{}, 0, character_count(text_of(node(key)))};
            });
        o.registerMethod("GetAttributeValue")
            .onInterface(txt)
            .implementedAs([](std::int32_t, const std::string&) { return std::string(); });
        // Character and range extents are the whole node's bounds whatever offsets are given. No
        // point maps to an offset, so GetOffsetAtPoint answers -1.
        o.registerMethod("GetCharacterExtents")
            .onInterface(txt)
            .implementedAs([this, key](std::int32_t, std::uint32_t coords) {
                return extents(node(key).node.bounds, coords);
            });
        o.registerMethod("GetRangeExtents")
            .onInterface(txt)
            .implementedAs([this, key](std::int32_t, std::int32_t, std::uint32_t coords) {
                return extents(node(key).node.bounds, coords);
            });
        o.registerMethod("GetOffsetAtPoint")
            .onInterface(txt)
            .implementedAs(
                [](std::int32_t, std::int32_t, std::uint32_t) { return std::int32_t{-1}; });
    }

    // Only text inputs are editable from outside; a combo box gets Text but not EditableText.
    if (shape.node.role == mirn::toolkit::Role::TextInput) {
        const std::string edit(kEditableText);
        interfaces.push_back(edit);
        // Every edit becomes one SetValue carrying the complete new text, built from the text as
        // this turn shows it.
        const auto set_value = [this, key](const std::string& text) {
            return perform(node(key),
                           mirn::toolkit::action_name(mirn::toolkit::WidgetAction::SetValue), text);
        };
        o.registerMethod("SetTextContents").onInterface(edit).implementedAs(set_value);
        // Editing in place reads the text it edits: a secret input only takes new contents.
        o.registerMethod("InsertText")
            .onInterface(edit)
            .implementedAs(
                [this, key, set_value](std::int32_t at, const std::string& text, std::int32_t) {
                    // The third argument, the length, is ignored; the whole of `text` is inserted.
                    const SnapshotNode& n = node(key);
                    if (is_secret(n)) return false;
                    return set_value(with_inserted(text_of(n), at, text));
                });
        o.registerMethod("DeleteText")
            .onInterface(edit)
            .implementedAs([this, key, set_value](std::int32_t from, std::int32_t to) {
                const SnapshotNode& n = node(key);
                if (is_secret(n)) return false;
                return set_value(without(text_of(n), from, to));
            });
        // Copy does nothing, and cut and paste answer false.
        o.registerMethod("CopyText")
            .onInterface(edit)
            .implementedAs([](std::int32_t, std::int32_t) {});
        o.registerMethod("CutText").onInterface(edit).implementedAs(
            [](std::int32_t, std::int32_t) { return false; });
        o.registerMethod("PasteText").onInterface(edit).implementedAs([](std::int32_t) {
            return false;
        });
    }

    if (shape.node.role == mirn::toolkit::Role::List) export_selection(o, key, interfaces);

    // Registered last, because the lambda captures a copy of `interfaces`: an interface appended
    // after this line would not be reported.
    o.registerMethod("GetInterfaces").onInterface(acc).implementedAs([interfaces] {
        return interfaces;
    });
    // Registration is finished before the object is stored, and storing replaces any earlier
    // object under the same key.
    o.finishRegistration();
    objects[key] = std::move(object);
}

}  // namespace mirn::ui::atspi
