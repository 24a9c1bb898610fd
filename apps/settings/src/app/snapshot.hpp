#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collab/document.hpp"
#include "sidebar/section.hpp"
#include "toolkit/widget.hpp"

namespace settings {

// The search field as the snapshot walk found it.
struct SearchFieldFacts {
    mirn::toolkit::Rect rect;
    bool focused = false;
    std::optional<std::size_t> caret_byte;
    std::optional<std::string> text;
};

// What the walk over the widget tree collects: the last search field met, and the section ids
// of the sidebar rows in the order met.
struct SnapshotWalk {
    std::optional<SearchFieldFacts> search_field;
    std::vector<std::string_view> rendered_category_ids;
};

// Fills `walk` for `widget` and, depth first, for every widget below it.
void snapshot_walk(const mirn::toolkit::Widget& widget, SnapshotWalk& walk);

// The application's own part of the snapshot.
struct AppFacts {
    std::string local_search_text;
    std::string synchronized_search_query;
    mirn::toolkit::Rect root_rect;
    Section selected = Section::Network;
    bool narrow = false;
    bool sidebar_open = false;
};

// The automation snapshot as one JSON object. The heads are those the document would have once
// committed; `document` keeps its pending operations.
std::string state_snapshot_json(const SnapshotWalk& walk, const AppFacts& app,
                                const mirn::collab::Document& document,
                                const mirn::collab::ObjId& object);

}  // namespace settings
