#pragma once

// The Printers section: the queues with their state and supplies, the jobs in progress,
// driverless printers found on the network, and scanners. The person makes a queue the default,
// pauses or resumes it, removes it after confirming, adds a found printer and cancels or retries
// a job; the executor hands the same changes over as printer operations.
//
// The status (queues and jobs) is read and discovery runs as background jobs of the program's
// worker pool, at most one of each; their results are taken at sync. The status is read again
// after every change and at a sync once 3 whole seconds have passed. Scanners are listed on a
// worker of their own when the page opens and on Refresh only: SANE probes every backend, which
// can take many seconds. Queue and job changes run one after another on a worker of their own, in
// the order they were asked for; each one's result is taken at sync.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collab/document.hpp"
#include "panes/kit/job_queue.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/pane.hpp"
#include "panes/printers/printer_backend.hpp"
#include "panes/printers/printers_state.hpp"
#include "payloads/payload.hpp"
#include "panes/printers/printers_view.hpp"

namespace settings::panes::printers {

inline constexpr std::chrono::seconds kRefreshInterval{3};
inline constexpr std::string_view kCompleted = "Printer operation completed.";
inline constexpr std::string_view kRemovalNotConfirmed = "printer removal was not confirmed";
inline constexpr std::string_view kQueueGone = "printer queue is no longer available";
inline constexpr std::string_view kJobGone = "print job is no longer available";
inline constexpr std::string_view kChangeNotStarted = "the printer change could not be started";

// The status worker's one message.
struct PrinterStatusSnapshot {
    PrinterResult<std::vector<PrintQueue>> queues;
    PrinterResult<std::vector<PrintJob>> jobs;
};

using ScannerListing = PrinterResult<std::vector<Scanner>>;

using DiscoveryResult = PrinterResult<std::vector<DriverlessPrinter>>;

// A press on a queue's, job's or found printer's own buttons, told in words once a reading
// shows how the item stands after it.
struct PagePress {
    enum class Kind : std::uint8_t { enabled, made_default, job_cancelled, job_retried, added };
    Kind kind = Kind::enabled;
    // The queue's name, the job's id, or the found printer's name.
    std::string name;
    // A job's place in the list it was pressed in.
    std::size_t position = 0;
};

// A queue or job change that has run: its result and the operation it ends, when one was handed
// over.
struct PrinterChangeDone {
    PrinterResult<void> result;
    std::optional<std::string> key;
    std::optional<std::string> pressed;  // the control pressed, for a change from the page
    // What a press on an item's own buttons asked, to be told in words once a reading shows
    // how the item stands after it.
    std::optional<PagePress> page_press;
};

// UI thread only.
class PrintersPane final : public OperationPane<actions::PrinterOperation> {
  public:
    // Starts the first status read at once.
    explicit PrintersPane(std::shared_ptr<const PrinterBackend> backend);

    std::string_view type_name() const override {
        return "settings::panes::printers::PrintersPane";
    }
    std::string_view widget_name() const override { return "PrintersPane"; }

    const PrintersState& state() const { return state_; }

  private:
    // A removal the executor handed over: it ends when the person confirms it on the page.
    struct HandedRemoval {
        std::string key;
        std::string queue;
    };

    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    // Reads the queues and jobs; `asked` when the person asked for it, which the Refresh
    // button then shows until the reading answers.
    void start_refresh(std::chrono::steady_clock::time_point now, bool asked = false);
    void start_discovery();
    void start_scanner_listing();
    void take_snapshot(std::chrono::steady_clock::time_point now);
    void take_discovery();
    void take_scanners();

    // Presses and requests (printer_changes.cpp).
    void take_presses(std::chrono::steady_clock::time_point now);
    void take_request(const TakenOperation<actions::PrinterOperation>& request,
                      std::chrono::steady_clock::time_point now);
    void ask_removal(const std::string& queue);
    void confirm_removal(const std::string& queue, std::optional<std::string> pressed = {});
    // Once a reading shows how the removal pressed ended: the keyboard goes to the next
    // printer's "Remove…", or to the page's next control; a queue still there keeps it.
    void hand_on_after_removal();
    // Once a reading shows the item a press of its own buttons changed, says how it stands now,
    // by the pressed control (or the one that took its place, when the press took it away).
    void tell_page_press();
    void tell_job_press(const PagePress& press, const PrinterKeys& keys);
    // The person backs out of a removal they began; one handed over by automation fails.
    void withdraw_removal(const std::string& queue);
    // Runs `change` (a call of the backend) after the changes asked for before it, off the UI
    // thread; `key` is the operation it ends.
    // `key` is the operation a request waits under; `pressed` the control a press came from.
    void start_change(std::move_only_function<PrinterResult<void>(const PrinterBackend&)> change,
                      std::optional<std::string> key, std::optional<std::string> pressed = {},
                      std::optional<PagePress> page_press = {});
    void take_changes(std::chrono::steady_clock::time_point now);
    // Ends a queue or job change: the notice, the operation under `key` when there is one, and a
    // fresh status read.
    void finish_change(const PrinterChangeDone& done, std::chrono::steady_clock::time_point now);
    void answer_all(std::vector<std::string>& keys, const DeviceLocalOutcome& outcome);
    const PrintQueue* find_queue(std::string_view name) const;
    const PrintJob* find_job(std::string_view id) const;

    std::shared_ptr<const PrinterBackend> backend_;
    PrintersState state_;
    PrinterListHeights list_heights_;
    JobSlot<PrinterStatusSnapshot> status_job_;
    JobSlot<DiscoveryResult> discovery_job_;
    JobSlot<ScannerListing> scanner_job_;
    JobQueue<PrinterChangeDone> changes_;
    std::chrono::steady_clock::time_point last_refresh_;
    // The first status read has arrived: requests name queues and jobs the pane knows.
    bool loaded_ = false;
    // A change ended while a status read was already running, which may have read the queues
    // before the change: read them once more when it answers.
    bool read_again_ = false;
    // A status reading is in flight, asked for or not.
    bool reading_ = false;
    // Operations that end when the running status read or discovery answers.
    std::vector<std::string> refresh_waiters_;
    std::vector<std::string> discovery_waiters_;
    // The person pressed Find printers for the search that runs: its button says what it found.
    bool discovery_pressed_ = false;
    std::optional<HandedRemoval> handed_removal_;
    // A removal confirmed on the page, whose confirmation went with the question: the keyboard
    // waits for the reading that shows how it ended, to go to what took the queue's place.
    struct RemovalPressed {
        std::string queue;
        std::size_t position = 0;  // the queue's place in the list it was removed from
    };
    std::optional<RemovalPressed> removal_pressed_;
    // A press of an item's own buttons that succeeded, waiting for the reading that shows it.
    std::optional<PagePress> page_pressed_;
    // The document's heads after the last walk over the items' entries.
    std::vector<mirn::collab::ChangeHash> walked_heads_;
    // A reading of this turn brought a list that differs from the one shown.
    bool lists_changed_ = false;
};

// The pane the Printers section shows: over the device's printing system, with the
// application's cells when it hands them over.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::printers
