/*
 * Builds the printers page from a snapshot of the pane's state: an attention card when a notice or
 * an unplaced change failure exists, then the printers, nearby, activity and scanners cards.
 * PageBuilder copies the state and keys into shared ownership, because each list's rows and finder
 * are closures that hold a copy of the builder and run after printers_page has returned. Buttons
 * take their document entries from ControlDocument by control id, and the same ids decide where a
 * change failure is shown. The row that holds it is found through the per-kind control lists, and
 * otherwise the failure goes to the attention card.
 */
#include "panes/printers/printers_view.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panes/printers/printer_keys.hpp"
#include "panes/printers/printer_texts.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/item_list.hpp"
#include "view_builders/keyboard_landings.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::printers {
namespace {

using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::widget::Column;
using mirn::ui::widget::Row;
using mirn::ui::widget::Spacer;
using mirn::ui::widget::Text;
using LazyColumnFinder = mirn::ui::widget::LazyColumn::Finder;

// Detail lines are smaller than labels and wrap in a muted tone, so long supply or progress lines
// stay under their headline.
constexpr double kDetailTextSize = 11.0;
constexpr double kRowSpacing = 8.0;

// The hint texts below are shown only when a list is empty, unread or still being searched, as
// chosen by the card builders.
constexpr std::string_view kNoQueues =
    "No configured printers. Use Find printers to discover secure driverless IPP devices on this "
    "network.";
constexpr std::string_view kDiscovering = "Looking for AirPrint/Mopria-compatible IPP printers…";
constexpr std::string_view kDriverlessOnly =
    "Only driverless IPP printers are offered automatically; legacy drivers are never downloaded "
    "silently.";
constexpr std::string_view kNeedsAttention = "Printer needs attention";
constexpr std::string_view kPrintingUnavailable = "Printing is unavailable";
constexpr std::string_view kNothingFound =
    "No driverless printers were found on this network. Make sure the printer is on and on the "
    "same network, then try again.";
constexpr std::string_view kNoJobs = "No active print jobs.";
constexpr std::string_view kReadingQueues = "Reading printers\u2026";
constexpr std::string_view kQueuesUnread = "The printer list could not be read.";
constexpr std::string_view kReadingJobs = "Reading print jobs\u2026";
constexpr std::string_view kJobsUnread = "Print jobs could not be read.";
constexpr std::string_view kNoScanners =
    "No SANE-compatible scanners found. Network eSCL/WSD scanners appear here through "
    "sane-airscan.";
constexpr std::string_view kListingScanners = "Looking for scanners…";

// Copies of this builder live on inside the row and finder closures. Each copy's state_ and keys_
// still refer to the shared objects, which stay alive as long as any copy holds state_owner_ or
// keys_owner_.
class PageBuilder {
  public:
    // The rows are built as they come into view, after the page was returned: the builder
    // shares the state and keys they read.
    PageBuilder(const PrintersState& state, const PrinterKeys& keys,
                mirn::collab::Document& document, const PrinterListHeights& heights)
        : state_owner_(std::make_shared<const PrintersState>(state)),
          keys_owner_(std::make_shared<const PrinterKeys>(keys)),
          state_(*state_owner_),
          keys_(*keys_owner_),
          controls_(document),
          heights_(heights) {}

    // Cards are pushed in a fixed order, so the attention card, when present, always comes first
    // and the other four always follow.
    WidgetBox build() const {
        WidgetList cards;
        // A press refused because the print system went away loses its row with the lists
        // that could not be read: the notice says the same words, and they are said once.
        const bool failure_unplaced = state_.change_failure && !failure_in_a_row() &&
                                      state_.change_failure != state_.notice;
        if (failure_unplaced || state_.notice) {
            WidgetList body;
            if (failure_unplaced) body.push_back(hint_text(*state_.change_failure));
            if (state_.notice) body.push_back(hint_text(*state_.notice));
            cards.push_back(card(attention_title(), card_column(std::move(body))));
        }
        cards.push_back(queues_card());
        cards.push_back(nearby_card());
        cards.push_back(jobs_card());
        cards.push_back(scanners_card());
        return page_column(std::move(cards));
    }

  private:
    // When neither list could be read the print system itself is missing, which is no
    // printer's problem.
    std::string_view attention_title() const {
        // Only both lists failing gives "Printing is unavailable". One failed list, or a notice
        // alone, keeps the printer-level title.
        const bool service_unread = state_.queues_reading == ListReading::failed &&
                                    state_.jobs_reading == ListReading::failed;
        return service_unread ? kPrintingUnavailable : kNeedsAttention;
    }

    // The controls of each kind of row, shown or not: a press's failure belongs to its row
    // whatever buttons the row shows now.
    static std::vector<std::string> queue_controls(const std::string& key) {
        // The confirm and keep ids are included even when the row shows "Remove…", so a failed
        // removal stays under its row however the row's buttons changed since.
        return {printer_control_id("default", key), printer_control_id("enabled", key),
                printer_control_id("remove", key), confirm_remove_id(key), cancel_remove_id(key)};
    }
    static std::vector<std::string> job_controls(const std::string& key) {
        return {job_control_id("cancel", key), job_control_id("retry", key)};
    }

    bool failure_among(const std::vector<std::string>& controls) const {
        // Both the message and its control must be set. A failure with no control never matches a
        // row and is therefore unplaced.
        return state_.change_failure && state_.change_failure_at &&
               std::ranges::find(controls, *state_.change_failure_at) != controls.end();
    }
    bool failure_in_a_row() const {
        // Scans every key of all three lists and builds each row's control ids, so the cost grows
        // with the list sizes on every page build.
        return std::ranges::any_of(keys_.queues,
                                   [&](const auto& key) { return failure_among(queue_controls(key)); }) ||
               std::ranges::any_of(keys_.jobs,
                                   [&](const auto& key) { return failure_among(job_controls(key)); }) ||
               std::ranges::any_of(keys_.discovered, [&](const auto& key) {
                   return failure_among({add_printer_id(key)});
               });
    }
    // Under the buttons of the row whose press failed, why.
    void failure_under(Column& block, const std::vector<std::string>& controls) const {
        // The hint goes right after the headline line, under the pressed buttons and above the
        // detail lines.
        if (failure_among(controls)) block.push(hint_text(*state_.change_failure));
    }

    std::unique_ptr<Button> button(const std::string& id, std::string_view label) const {
        // The button's key comes from the document entry named by the same id, which is the entry
        // the pane reads to see the press.
        return std::make_unique<Button>(id, std::string(label), controls_.key(id));
    }

    static std::unique_ptr<Text> label_text(std::string_view text) {
        auto label = std::make_unique<Text>(std::string(text));
        label->with_size(kLabelTextSize);
        return label;
    }

    static std::unique_ptr<Text> detail_text(std::string_view text) {
        auto detail = std::make_unique<Text>(std::string(text));
        detail->with_size(kDetailTextSize).wrapping().with_tone(Text::Tone::muted);
        return detail;
    }

    // A framed block with dividers between its lines.
    static std::unique_ptr<Column> framed_block() {
        auto block = std::make_unique<Column>();
        block->with_framed(true).with_dividers(true);
        return block;
    }

    static std::unique_ptr<Row> headline(std::string_view label) {
        auto row = std::make_unique<Row>();
        row->with_spacing(kRowSpacing);
        row->push(label_text(label));
        row->push(Spacer::flexible());
        return row;
    }

    WidgetBox queue_row(const PrintQueue& queue, const std::string& key) const {
        auto line = headline(queue.name);
        line->push(status_badge(queue_state_label(queue.state), queue_state_tone(queue.state)));
        // Only a queue that is not already the default gets "Make default". The default queue's
        // row is one button shorter.
        if (!queue.is_default) {
            line->push(button(printer_control_id("default", key), "Make default"));
        }
        const bool paused = queue.state == mirn::os_actions::printing::queue_paused;
        // Pause and Resume share the "enabled" id, so a press is found under the same control
        // whichever way the queue stands.
        line->push(button(printer_control_id("enabled", key), paused ? "Resume" : "Pause"));
        // Comparing the optional with the name is true only when a removal is pending and it names
        // this queue.
        if (state_.remove_pending == queue.name) {
            // The row's buttons end at its right edge, where "Remove…" was: the way back goes
            // last to take that place, so a double click keeps the printer, and the
            // confirmation goes before it.
            line->push(button(confirm_remove_id(key), "Remove printer"));
            line->push(way_back(button(cancel_remove_id(key), "Keep printer")));
        } else {
            line->push(button(printer_control_id("remove", key), "Remove…"));
        }
        auto block = framed_block();
        block->push(std::move(line));
        failure_under(*block, queue_controls(key));
        block->push(detail_text(queue_detail_line(queue)));
        block->push(detail_text(queue_supplies_line(queue)));
        // Every printer's row has the same buttons, beside the printer's state: each says whose.
        return item_block(queue.name, std::move(block));
    }

    WidgetBox discovered_row(const DriverlessPrinter& printer, const std::string& key) const {
        auto line = headline(printer.name);
        line->push(button(add_printer_id(key), "Add"));
        auto block = framed_block();
        block->push(std::move(line));
        failure_under(*block, {add_printer_id(key)});
        // A printer that reported no model shows the fixed "Driverless IPP" line instead.
        block->push(detail_text(printer.model ? *printer.model : "Driverless IPP"));
        return item_block(printer.name, std::move(block));
    }

    WidgetBox job_row(const PrintJob& job, const std::string& key) const {
        const std::string title = job_title_line(job);
        auto line = headline(title);
        // job_buttons decides which buttons a job state offers and their order. Any entry that is
        // not retry becomes Cancel.
        for (const JobButton which : job_buttons(job.state)) {
            if (which == JobButton::retry) {
                line->push(button(job_control_id("retry", key), "Retry"));
            } else {
                line->push(button(job_control_id("cancel", key), "Cancel"));
            }
        }
        auto block = framed_block();
        block->push(std::move(line));
        failure_under(*block, job_controls(key));
        block->push(detail_text(job_detail_line(job)));
        block->push(detail_text(job_progress_line(job)));
        return item_block(title, std::move(block));
    }

    static WidgetBox scanner_row(const Scanner& scanner) {
        auto block = framed_block();
        block->push(label_text(scanner.name));
        block->push(detail_text(scanner.device));
        return item_block(scanner.name, std::move(block));
    }

    // Only a list that was read is shown, and only such a list can be empty; why a reading failed
    // is said once, in the attention card.
    static std::optional<WidgetBox> unread_line(ListReading reading, std::string_view pending,
                                                std::string_view failed) {
        // A pending list shows its reading text and a failed one its unread text. Only a read list
        // returns nullopt and has its rows built.
        if (reading == ListReading::pending) return hint_text(pending);
        if (reading == ListReading::failed) return hint_text(failed);
        return std::nullopt;
    }

    WidgetBox queues_card() const {
        WidgetList rows;
        if (auto unread = unread_line(state_.queues_reading, kReadingQueues, kQueuesUnread)) {
            rows.push_back(std::move(*unread));
        } else {
            // The finder uses the same queue_controls as failure placement, so any id a queue row
            // can show maps back to that row's index.
            push_item_list(rows,
                           listed(
                               state_.queues.size(), &keys_owner_->queues,
                               [](const PageBuilder& self, std::size_t i) {
                                   return self.queue_row(self.state_.queues[i], self.keys_.queues[i]);
                               },
                               queue_controls, heights_.queues),
                           "printer", read_whole(state_.queues.size()));
            // The empty-list hint appears only for a read list that pushed no rows.
            if (rows.empty()) rows.push_back(hint_text(kNoQueues));
        }
        // "Refreshing…" shows only while state_.refreshing is set, which the background reading
        // that runs by itself does not set.
        auto refresh = button(std::string(kRefreshId), state_.refreshing ? "Refreshing…" : "Refresh");
        return card_with_action("Printers", std::move(refresh), card_column(std::move(rows)));
    }

    std::string_view nearby_hint() const {
        // For example, a finished search with no failure and no results says nothing was found. A
        // failed search falls back to the driverless explanation, since its failure is said
        // elsewhere.
        if (state_.discovering) return kDiscovering;
        return state_.searched && !state_.discovery_failure ? kNothingFound : kDriverlessOnly;
    }

    WidgetBox nearby_card() const {
        WidgetList rows;
        // When the Find printers button already answers the failure, the card stays silent, so the
        // reason is said once.
        if (state_.discovery_failure && !state_.discovery_failure_answered) {
            rows.push_back(hint_text(fmt::format("Printers could not be looked for: {}",
                                                 *state_.discovery_failure)));
        }
        push_item_list(rows,
                       listed(
                           state_.discovered.size(), &keys_owner_->discovered,
                           [](const PageBuilder& self, std::size_t i) {
                               return self.discovered_row(self.state_.discovered[i],
                                                          self.keys_.discovered[i]);
                           },
                           [](const std::string& key) {
                               return std::vector<std::string>{add_printer_id(key)};
                           },
                           heights_.discovered),
                       "nearby printer", read_whole(state_.discovered.size()));
        // The hint is shown whenever nothing is listed, even while discovering, in which case it
        // says a search is running.
        if (state_.discovered.empty()) rows.push_back(hint_text(nearby_hint()));
        auto discover =
            button(std::string(kDiscoverId), state_.discovering ? "Searching…" : "Find printers");
        return card_with_action("Nearby", std::move(discover), card_column(std::move(rows)));
    }

    WidgetBox jobs_card() const {
        WidgetList rows;
        if (auto unread = unread_line(state_.jobs_reading, kReadingJobs, kJobsUnread)) {
            rows.push_back(std::move(*unread));
        } else {
            push_item_list(rows,
                           listed(
                               state_.jobs.size(), &keys_owner_->jobs,
                               [](const PageBuilder& self, std::size_t i) {
                                   return self.job_row(self.state_.jobs[i], self.keys_.jobs[i]);
                               },
                               job_controls, heights_.jobs),
                           "print job", read_whole(state_.jobs.size()));
            if (rows.empty()) rows.push_back(hint_text(kNoJobs));
        }
        return card("Current activity", card_column(std::move(rows)));
    }

    WidgetBox scanners_card() const {
        WidgetList rows;
        // A listing that failed is said here, over the scanners found before it.
        if (state_.scanner_failure) {
            // Earlier scanners stay listed under this line, since a failed listing does not clear
            // them.
            rows.push_back(hint_text(fmt::format("Scanners could not be listed: {}",
                                                 *state_.scanner_failure)));
        }
        // Passing no keys means this list gets no finder. Scanner rows have no buttons for a
        // control id to land on.
        push_item_list(rows,
                       listed(
                           state_.scanners.size(), nullptr,
                           [](const PageBuilder& self, std::size_t i) {
                               return scanner_row(self.state_.scanners[i]);
                           },
                           job_controls, heights_.scanners),
                       "scanner");
        // Rows stay empty only when there is no failure and no scanner, and then the hint depends
        // on whether a listing is running.
        if (rows.empty()) {
            rows.push_back(hint_text(state_.listing_scanners ? kListingScanners : kNoScanners));
        }
        return card("Scanners", card_column(std::move(rows)));
    }

    // A list's items, each built by `row` from a copy of this builder as it comes into view
    // and found again by the ids `controls` gives its key.
    template <class Row, class Controls>
    ItemList listed(std::size_t count, const std::vector<std::string>* keys, Row row,
                    Controls controls,
                    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights) const {
        // An empty finder is left as is when keys is null. Otherwise the finder maps a control id
        // to its row's index.
        LazyColumnFinder find;
        if (keys != nullptr) {
            // The copied builder is never called here, but it keeps keys_owner_ alive, which keeps
            // the pointed-to key vector valid after printers_page returns.
            find = [self = *this, keys, controls](std::string_view id) -> std::optional<std::size_t> {
                // A linear search over the rows: for example, the "remove" control id of the third
                // queue key matches at i == 2. An unknown id gives nullopt.
                for (std::size_t i = 0; i < keys->size(); ++i) {
                    const std::vector<std::string> ids = controls((*keys)[i]);
                    if (std::ranges::find(ids, id) != ids.end()) return i;
                }
                return std::nullopt;
            };
        }
        // Each row is built only when called, from the builder copy's shared state, so it reflects
        // the snapshot taken at construction and not later pane state.
        return {.count = count,
                .row = [self = *this, row](std::size_t i) { return row(self, i); },
                .find = std::move(find),
                .heights = std::move(heights),
                .spacing = kCardRowSpacing};
    }

    // The owners come before the references in declaration order, so the references bind to
    // already-built objects.
    std::shared_ptr<const PrintersState> state_owner_;
    std::shared_ptr<const PrinterKeys> keys_owner_;
    const PrintersState& state_;
    const PrinterKeys& keys_;
    ControlDocument controls_;
    // Holds the pane's shared height records, so measurements made by this page's lists are seen
    // by the next page built from them.
    PrinterListHeights heights_;
};

}  // namespace

mirn::toolkit::WidgetBox printers_page(const PrintersState& state, const PrinterKeys& keys,
                                       mirn::collab::Document& document,
                                       const PrinterListHeights& heights) {
    // The builder itself is a temporary, and only its copies inside the returned lists outlive
    // this call.
    return PageBuilder(state, keys, document, heights).build();
}

}  // namespace settings::panes::printers
