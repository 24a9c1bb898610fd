/*
 * Builds the automation snapshot of the settings window as one JSON object. `snapshot_walk` runs
 * first: it goes depth first over the widget tree, keeping the search field's facts and the
 * section ids of the sidebar rows in the order it meets them. `state_snapshot_json` then joins
 * that walk with the application's own facts and with the collaborative document. From the
 * document it takes the heads it would have once committed, its actor and its count of pending
 * operations. Absent widget facts come out as JSON null, so a reader can tell "not found" from an
 * empty value.
 */
#include "app/snapshot.hpp"

#include <algorithm>
#include <cmath>

#include "app/app_identity.hpp"
#include "json/writer.hpp"
#include "shell/sidebar_row.hpp"

namespace settings {
namespace {

// Written unchanged as `document_witness_kind`, labelling how `effective_document_heads` were
// obtained.
constexpr std::string_view kWitnessKind = "effective_heads_on_disposable_clone";

// A NaN or infinite corner fails `isfinite`, and so does a zero or negative extent; for example x0
// = x1 = 10 gives zero width and is not usable.
bool usable(const mirn::toolkit::Rect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) &&
           std::isfinite(r.y1) && r.x1 > r.x0 && r.y1 > r.y0;
}

// Written as a flat array in the order x0, y0, x1, y1, for example [0, 0, 800, 600].
void write_rect(mirn::json::Writer& w, const mirn::toolkit::Rect& r) {
    w.begin_array();
    w.floating(r.x0);
    w.floating(r.y0);
    w.floating(r.x1);
    w.floating(r.y1);
    w.end_array();
}

// A linear search in sidebar order in which the first section with an equal title wins; a row
// whose id is no section title gives nullopt and is not recorded.
std::optional<Section> section_titled(std::string_view title) {
    for (Section section : kSidebarOrder) {
        if (section_title(section) == title) return section;
    }
    return std::nullopt;
}

}  // namespace

void snapshot_walk(const mirn::toolkit::Widget& widget, SnapshotWalk& walk) {
    const std::optional<std::string_view> id = widget.id();
    // Each match overwrites `walk.search_field`, so when there are several, the last one met depth
    // first is kept. Text and caret stay nullopt when the widget gives no text review.
    if (id && *id == kSearchFieldId) {
        SearchFieldFacts field;
        field.rect = widget.get_rect();
        field.focused = widget.is_focused();
        if (auto review = widget.text_review()) {
            field.caret_byte = review->caret_byte;
            field.text = std::move(review->text);
        }
        walk.search_field = std::move(field);
    }
    // The row is matched by its id against section titles, yet what is recorded is the section's
    // id, not the title.
    if (widget.widget_name() == SidebarRow::kWidgetName && id) {
        if (const auto section = section_titled(*id)) {
            walk.rendered_category_ids.push_back(section_id(*section));
        }
    }
    // The children are visited in `for_each_child` order, and that order is the order of
    // `rendered_category_ids`.
    widget.for_each_child([&](const mirn::toolkit::Widget& child) { snapshot_walk(child, walk); });
}

std::string state_snapshot_json(const SnapshotWalk& walk, const AppFacts& app,
                                const mirn::collab::Document& document,
                                const mirn::collab::ObjId& object) {
    // The heads a disposable copy would have once committed, read without the copy: a page
    // with thousands of items keeps thousands of entries in the document, and a copy at every
    // Snapshot held the window for longer than a script waits.
    std::vector<std::string> heads;
    // Each head is turned to hex text before sorting, so the order is lexical on the hex strings.
    for (const auto& head : document.heads_as_committed()) {
        heads.push_back(mirn::collab::to_hex(head));
    }
    // Sorting makes the array independent of the order in which the document hands back its heads.
    std::sort(heads.begin(), heads.end());

    const SearchFieldFacts* field = walk.search_field ? &*walk.search_field : nullptr;
    // Ready only when a search field was found and both it and the root have finite, non-empty
    // rects.
    const bool ready = field != nullptr && usable(field->rect) && usable(app.root_rect);

    mirn::json::Writer w;
    w.begin_object();
    w.key("app");
    w.string(kAppId);
    w.key("search_id");
    w.string(kSearchFieldId);
    w.key("ready");
    w.boolean(ready);
    w.key("local_search_text");
    w.string(app.local_search_text);
    w.key("synchronized_search_query");
    w.string(app.synchronized_search_query);
    w.key("search_widget_text");
    // Null when there is no field or no text review; an empty string means the field was read and
    // holds no text.
    if (field != nullptr && field->text) {
        w.string(*field->text);
    } else {
        w.null();
    }
    w.key("search_caret_byte");
    if (field != nullptr && field->caret_byte) {
        w.unsigned_integer(*field->caret_byte);
    } else {
        w.null();
    }
    w.key("search_focused");
    if (field != nullptr) {
        w.boolean(field->focused);
    } else {
        w.null();
    }
    w.key("search_rect");
    if (field != nullptr) {
        write_rect(w, field->rect);
    } else {
        w.null();
    }
    w.key("root_rect");
    write_rect(w, app.root_rect);
    w.key("selected_category");
    w.string(section_id(app.selected));
    w.key("rendered_result_count");
    // Counts every recorded row, so duplicate rows are each counted, and the count always equals
    // the array's length.
    w.unsigned_integer(walk.rendered_category_ids.size());
    w.key("rendered_category_ids");
    w.begin_array();
    for (std::string_view id : walk.rendered_category_ids) w.string(id);
    w.end_array();
    w.key("narrow");
    w.boolean(app.narrow);
    w.key("sidebar_open");
    w.boolean(app.sidebar_open);
    w.key("document_root");
    w.string(object.to_string());
    w.key("document_actor");
    w.string(mirn::collab::to_hex(document.actor_id()));
    w.key("document_witness_kind");
    w.string(kWitnessKind);
    w.key("effective_document_heads");
    w.begin_array();
    for (const std::string& head : heads) w.string(head);
    w.end_array();
    w.key("original_pending_ops");
    // Still the document's own count, since reading the committed heads above commits nothing.
    w.unsigned_integer(document.pending_ops());
    w.end_object();
    return std::move(w).text();
}

}  // namespace settings
