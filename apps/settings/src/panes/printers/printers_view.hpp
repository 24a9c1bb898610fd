#pragma once

#include <memory>

#include "collab/document.hpp"
#include "panes/printers/printers_state.hpp"
#include "toolkit/widget.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::printers {

// The measured heights of the page's lists, kept by the pane so that a page built anew places
// the rows not built where the last one had them.
struct PrinterListHeights {
    using Heights = std::shared_ptr<mirn::ui::widget::LazyColumn::Heights>;
    Heights queues = std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    Heights discovered = std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    Heights jobs = std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    Heights scanners = std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
};

// The printers page for `state`: up to five cards, each list's rows built as they come into view.
// Its buttons set their entries of `document` (keyed by their control ids) to true. UI thread
// only.
mirn::toolkit::WidgetBox printers_page(const PrintersState& state, const PrinterKeys& keys,
                                       mirn::collab::Document& document,
                                       const PrinterListHeights& heights = {});

}  // namespace settings::panes::printers
