// The printers pane as the application shows it, over the simulated device.

#include "panes/printers/printers_pane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <variant>

#include "panes/printers/printer_keys.hpp"
#include "payloads/command_of.hpp"
#include "preferences/control_doc.hpp"
#include "support/long_list_reach.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "ui/focus/focus_order.hpp"
#include "ui/widget/card.hpp"

namespace settings::panes::printers {
namespace {

namespace op = actions::printer;
using actions::PrinterOperation;
using mirn::ui::host::OutcomeState;
using settings::testing::PaneFixture;

// Calls pass while it is open; a held gate keeps them waiting until it is released.
class Gate {
  public:
    void pass() const {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }
    void hold() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    bool open_ = true;
};

// The device's printing system, with reads that can be made to fail or to wait.
class ScriptedBackend final : public PrinterBackend {
  public:
    PrinterResult<std::vector<PrintQueue>> queues() const override {
        const InFlight counted(*this);
        queue_reads.fetch_add(1);
        reads_.pass();
        if (auto failure = failing_queues()) return std::unexpected(*failure);
        auto queues = live_.queues();
        hold_answer_if_armed();
        return queues;
    }
    PrinterResult<std::vector<PrintJob>> jobs() const override {
        const InFlight counted(*this);
        if (auto failure = failing_jobs()) return std::unexpected(*failure);
        auto jobs = live_.jobs();
        if (jobs && forget_ended_.load()) {
            std::erase_if(*jobs, [](const PrintJob& job) {
                return job.state == mirn::os_actions::printing::job_canceled ||
                       job.state == mirn::os_actions::printing::job_failed ||
                       job.state == mirn::os_actions::printing::job_completed;
            });
        }
        return jobs;
    }
    PrinterResult<std::vector<DriverlessPrinter>> discover_driverless() const override {
        const InFlight counted(*this);
        std::lock_guard lock(mutex_);
        if (discovery_failure_) return std::unexpected(*discovery_failure_);
        return live_.discover_driverless();
    }
    PrinterResult<std::vector<Scanner>> scanners() const override {
        const InFlight counted(*this);
        scanner_listings.fetch_add(1);
        std::lock_guard lock(mutex_);
        if (scanner_failure_) return std::unexpected(*scanner_failure_);
        return live_.scanners();
    }
    PrinterResult<void> add_driverless(const DriverlessPrinter& printer) const override {
        changes_.pass();
        return live_.add_driverless(printer);
    }
    PrinterResult<void> set_default(const std::string& queue) const override {
        return live_.set_default(queue);
    }
    PrinterResult<void> set_enabled(const std::string& queue, bool enabled) const override {
        const InFlight counted(*this);
        changes_.pass();
        if (auto failure = failing_changes()) return std::unexpected(*failure);
        return live_.set_enabled(queue, enabled);
    }
    PrinterResult<void> remove_queue(const std::string& queue) const override {
        return live_.remove_queue(queue);
    }
    PrinterResult<void> cancel_job(const std::string& id) const override {
        return live_.cancel_job(id);
    }
    PrinterResult<void> retry_job(const std::string& id) const override {
        return live_.retry_job(id);
    }

    // Lists only the jobs still to print, as CUPS does when it keeps no job history.
    void forget_ended_jobs() { forget_ended_.store(true); }
    void hold_reads() { reads_.hold(); }
    void release_reads() { reads_.release(); }
    // The next reading of the queues, once read, waits until released: an answer slow to come
    // back, which the device may have left behind by then.
    void hold_next_answer() {
        answers_.hold();
        answers_armed_.store(true);
    }
    void release_answers() { answers_.release(); }
    // Pausing and resuming wait until released, as a slow print server does.
    void hold_changes() { changes_.hold(); }
    void release_changes() { changes_.release(); }
    void fail_queues(std::optional<std::string> failure) {
        std::lock_guard lock(mutex_);
        queues_failure_ = std::move(failure);
    }
    void fail_jobs(std::optional<std::string> failure) {
        std::lock_guard lock(mutex_);
        jobs_failure_ = std::move(failure);
    }
    // Every change answers this failure while it is set, as a print server that is away does.
    void fail_changes(std::optional<std::string> failure) {
        std::lock_guard lock(mutex_);
        changes_failure_ = std::move(failure);
    }
    void fail_scanners(std::optional<std::string> failure) {
        std::lock_guard lock(mutex_);
        scanner_failure_ = std::move(failure);
    }
    void fail_discovery(std::optional<std::string> failure) {
        std::lock_guard lock(mutex_);
        discovery_failure_ = std::move(failure);
    }

    // Waits (boundedly) until no worker is inside a call: the device document a test set up
    // outlives every read of it.
    void wait_for_workers() const {
        for (int i = 0; i < 500 && in_flight_.load() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    mutable std::atomic<int> queue_reads{0};
    mutable std::atomic<int> scanner_listings{0};
    // Readings held by hold_next_answer so far.
    mutable std::atomic<int> answers_held{0};

  private:
    struct InFlight {
        explicit InFlight(const ScriptedBackend& backend) : backend_(backend) {
            backend_.in_flight_.fetch_add(1);
        }
        ~InFlight() { backend_.in_flight_.fetch_sub(1); }
        const ScriptedBackend& backend_;
    };

    mutable std::atomic<int> in_flight_{0};
    void hold_answer_if_armed() const {
        if (!answers_armed_.exchange(false)) return;
        answers_held.fetch_add(1);
        answers_.pass();
    }
    std::optional<std::string> failing_queues() const {
        std::lock_guard lock(mutex_);
        return queues_failure_;
    }
    std::optional<std::string> failing_jobs() const {
        std::lock_guard lock(mutex_);
        return jobs_failure_;
    }
    std::optional<std::string> failing_changes() const {
        std::lock_guard lock(mutex_);
        return changes_failure_;
    }

    LivePrinterBackend live_;
    mutable std::mutex mutex_;
    std::atomic<bool> forget_ended_{false};
    Gate reads_;
    Gate changes_;
    Gate answers_;
    mutable std::atomic<bool> answers_armed_{false};
    std::optional<std::string> queues_failure_;
    std::optional<std::string> jobs_failure_;
    std::optional<std::string> changes_failure_;
    std::optional<std::string> discovery_failure_;
    std::optional<std::string> scanner_failure_;
};

// A queue of the device's printing state that is ready and prints nothing.
nlohmann::json idle_queue(std::string_view name) {
    return {{"name", name},
            {"model", "Laser"},
            {"uri", "ipp://x/"},
            {"location", ""},
            {"is_default", false},
            {"enabled", true},
            {"online", true},
            {"accepting_jobs", true},
            {"message", nullptr},
            {"live_details", false},
            {"supplies", nullptr}};
}

std::string key_of(const PrinterOperation& operation) {
    return std::string(actions::command_of<PrinterOperation>()) + ":" +
           actions::operation_json(operation);
}

OperationStatus succeeded(const PrinterOperation& operation) {
    return operation_status::Succeeded{key_of(operation), std::string(kCompleted)};
}

OperationStatus failed(const PrinterOperation& operation, std::string_view message) {
    return operation_status::Failed{key_of(operation), std::string(message)};
}

class PrintersPaneTest : public ::testing::Test {
  protected:
    PrintersPaneTest()
        : backend_(std::make_shared<ScriptedBackend>()),
          fixture_(
              [this](const PaneInputs& in) {
                  auto pane = std::make_unique<PrintersPane>(backend_);
                  pane->with_operation_requests(*in.operation_requests)
                      .with_operation_status(*in.operation_status);
                  pane_ = pane.get();
                  return pane;
              },
              // Tall enough to show every row of the seeded device without scrolling.
              Section::Printers, {1280, 2000}) {
        fixture_.settle();
    }
    ~PrintersPaneTest() override {
        backend_->release_changes();
        backend_->release_reads();
        backend_->release_answers();
        backend_->wait_for_workers();
    }

    nlohmann::json device() const {
        return nlohmann::json::parse(fixture_home().device_document());
    }
    const nlohmann::json& queue(const nlohmann::json& doc, std::string_view name) const {
        for (const auto& q : doc["printing"]["queues"]) {
            if (q["name"] == name) return q;
        }
        static const nlohmann::json none;
        return none;
    }
    // Rewrites the device's printing state, then shows a fresh pane over it.
    template <class Edit>
    void edit_device(Edit edit) {
        nlohmann::json doc = device();
        edit(doc["printing"]);
        backend_->wait_for_workers();
        std::ofstream(fixture_.home().device_file()) << doc.dump();
        fixture_.rebuild_pane();
        fixture_.settle();
    }
    settings::testing::PrivateHome& fixture_home() const {
        return const_cast<PaneFixture&>(fixture_).home();
    }
    // Puts a request in the cell as the executor does, without its checks against the device.
    void hand_unchecked(const PrinterOperation& operation) {
        fixture_.cells().status.publish(operation_status::Running{key_of(operation)});
        fixture_.cells().requests.publish(OperationRequest{operation, key_of(operation)});
        fixture_.settle();
    }
    // The control holding the keyboard, by id.
    std::string holder() {
        const mirn::toolkit::Widget* held = fixture_.driver().interaction().focus().focused();
        return held == nullptr ? std::string() : std::string(held->id().value_or(""));
    }
    // Presses `id` with the keyboard on it, as Space does.
    void press_held(const std::string& id) {
        mirn::toolkit::Widget* control = mirn::ui::focus::focusable_with_id(fixture_.pane(), id);
        ASSERT_NE(control, nullptr) << id;
        fixture_.driver().interaction().focus().focus(*control);
        fixture_.turn();
        press(id);
    }
    // A press and the control its keyboard goes to after it.
    struct Case {
        std::string pressed;
        std::string heir;
    };
    void press(const std::string& id) {
        const auto outcome = fixture_.activate(id, "click");
        ASSERT_NE(outcome.state, OutcomeState::Failed)
            << id << ": " << outcome.message.value_or("");
        fixture_.settle();
    }
    std::vector<std::string> job_ids() const {
        std::vector<std::string> ids;
        for (const auto& job : pane_->state().jobs) ids.push_back(job.id);
        return ids;
    }
    // The state the page shows the job `id` in; none when it is not listed.
    std::optional<std::uint8_t> job_state_of(std::string_view id) const {
        for (const auto& job : pane_->state().jobs) {
            if (job.id == id) return job.state;
        }
        return std::nullopt;
    }
    std::vector<std::string> queue_names() const {
        std::vector<std::string> names;
        for (const auto& q : pane_->state().queues) names.push_back(q.name);
        return names;
    }

    // The texts of the card titled `title`; none when the page has no such card.
    std::optional<std::vector<std::string>> card_texts(std::string_view title) {
        std::optional<std::vector<std::string>> found;
        std::function<void(const mirn::toolkit::Widget&)> walk =
            [&](const mirn::toolkit::Widget& widget) {
                const auto* card = dynamic_cast<const mirn::ui::widget::Card*>(&widget);
                if (card != nullptr && card->title() == title) {
                    found = settings::testing::page_texts(widget);
                    return;
                }
                widget.children([&](const mirn::toolkit::Widget& child) {
                    walk(child);
                    return mirn::toolkit::Walk::Continue;
                });
            };
        walk(fixture_.pane());
        return found;
    }

    // The text right under the control `id`: the answer to its press.
    std::optional<std::string> text_under(std::string_view id) {
        const auto control = settings::testing::node_with_id(fixture_.pane(), std::string(id));
        if (!control) return std::nullopt;
        for (const auto& node : settings::testing::page_nodes(fixture_.pane())) {
            if (node.role != mirn::toolkit::Role::Text) continue;
            const double gap = node.bounds.y0 - control->bounds.y1;
            if (gap >= 0.0 && gap < 30.0) return node.label;
        }
        return std::nullopt;
    }

    static constexpr std::string_view kAttention = "Printer needs attention";

    std::shared_ptr<ScriptedBackend> backend_;
    PrintersPane* pane_ = nullptr;
    PaneFixture fixture_;
};

TEST_F(PrintersPaneTest, ShowsTheDevicesQueuesJobsAndScannerOnceTheStatusArrives) {
    EXPECT_EQ(queue_names(),
              (std::vector<std::string>{"Office_LaserJet", "Photo_Inkjet", "Label_Printer"}));
    EXPECT_EQ(pane_->state().jobs.size(), 4U);
    ASSERT_EQ(pane_->state().scanners.size(), 1U);
    EXPECT_FALSE(pane_->state().notice.has_value());
    EXPECT_FALSE(pane_->state().refreshing);
    // Nothing to do but the next status read, which wakes the window by itself.
    const auto due = pane_->next_wake_deadline();
    ASSERT_TRUE(due.has_value());
    EXPECT_LE(due->time_point(),
              std::chrono::steady_clock::now() + kRefreshInterval);
    fixture_.save_frame("printers_page");
}

// Listing scanners probes every SANE backend, which can take many seconds: it is done when the
// page opens and on Refresh, never with the status reads that follow every change and every few
// seconds.
TEST_F(PrintersPaneTest, ScannersAreListedWhenThePageOpensAndOnRefreshOnly) {
    EXPECT_EQ(backend_->scanner_listings.load(), 1);
    const int reads = backend_->queue_reads.load();
    press(printer_control_id("default", "label_printer"));
    EXPECT_GT(backend_->queue_reads.load(), reads);
    EXPECT_EQ(backend_->scanner_listings.load(), 1);

    press(std::string(kRefreshId));
    EXPECT_EQ(backend_->scanner_listings.load(), 2);
    const PrinterOperation refresh = op::Refresh{};
    fixture_.hand(refresh);
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(refresh));
    EXPECT_EQ(backend_->scanner_listings.load(), 3);
}

// A scanner listing that fails says so in the scanners' own card and keeps what it found
// before; it is no problem of the printers.
TEST_F(PrintersPaneTest, AFailedScannerListingIsSaidInTheScannersCard) {
    backend_->fail_scanners("\"/usr/bin/scanimage\" did not finish within 30 seconds and was stopped");
    press(std::string(kRefreshId));
    EXPECT_FALSE(pane_->state().notice.has_value());
    EXPECT_EQ(card_texts(kAttention), std::nullopt);
    EXPECT_EQ(card_texts("Scanners"),
              (std::vector<std::string>{
                  "Scanners could not be listed: \"/usr/bin/scanimage\" did not finish within 30 "
                  "seconds and was stopped",
                  "Brother MFC-L3770CDW", "airscan:e0:Brother MFC-L3770CDW"}));
    fixture_.save_frame("printers_scanners_failed");

    backend_->fail_scanners(std::nullopt);
    press(std::string(kRefreshId));
    EXPECT_FALSE(pane_->state().scanner_failure.has_value());
    EXPECT_EQ(card_texts("Scanners"),
              (std::vector<std::string>{"Brother MFC-L3770CDW", "airscan:e0:Brother MFC-L3770CDW"}));
}

// Lists nobody read are not shown as empty: until the first reading the cards say they are
// reading, and after a reading that failed that the list could not be read (why is said once,
// in the attention card).
TEST_F(PrintersPaneTest, ListsNobodyCouldReadAreNotShownAsEmpty) {
    const std::string no_queues =
        "No configured printers. Use Find printers to discover secure driverless IPP devices on "
        "this network.";
    auto shown = [&](std::string_view text) {
        const std::vector<std::string> texts = settings::testing::page_texts(fixture_.pane());
        return std::ranges::find(texts, text) != texts.end();
    };
    backend_->hold_reads();
    fixture_.rebuild_pane();
    fixture_.settle(5);
    EXPECT_TRUE(shown("Reading printers\u2026"));
    EXPECT_TRUE(shown("Reading print jobs\u2026"));
    EXPECT_FALSE(shown(no_queues));
    EXPECT_FALSE(shown("No active print jobs."));

    const std::string gone = "CUPS is not running on this system";
    backend_->fail_queues(gone);
    backend_->fail_jobs(gone);
    backend_->release_reads();
    fixture_.settle();
    EXPECT_TRUE(shown("The printer list could not be read."));
    EXPECT_TRUE(shown("Print jobs could not be read."));
    // One cause failed both lists: it is said once.
    EXPECT_TRUE(shown(gone));
    EXPECT_FALSE(shown("Printers: " + gone + " \u00b7 Jobs: " + gone));
    // The print system is missing, which no printer needs attention for.
    EXPECT_TRUE(card_texts("Printing is unavailable").has_value());
    EXPECT_FALSE(card_texts(kAttention).has_value());
    EXPECT_FALSE(shown(no_queues));
    EXPECT_FALSE(shown("No active print jobs."));
    EXPECT_FALSE(shown("Office_LaserJet"));
    fixture_.save_frame("printers-page-unread");

    backend_->fail_queues(std::nullopt);
    backend_->fail_jobs(std::nullopt);
    press(std::string(kRefreshId));
    fixture_.settle();
    EXPECT_TRUE(shown("Office_LaserJet"));
    EXPECT_FALSE(shown("The printer list could not be read."));
}

TEST_F(PrintersPaneTest, QueueAndJobRequestsCompleteAndChangeTheDevice) {
    const PrinterOperation set_default = op::SetDefault{"Photo_Inkjet"};
    fixture_.hand(set_default);
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(set_default));
    EXPECT_TRUE(queue(device(), "Photo_Inkjet")["is_default"].get<bool>());

    // A paused queue is resumed, another one paused.
    const PrinterOperation resume = op::SetEnabled{"Photo_Inkjet", true};
    fixture_.hand(resume);
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(resume));
    EXPECT_TRUE(queue(device(), "Photo_Inkjet")["enabled"].get<bool>());

    const PrinterOperation cancel = op::CancelJob{"Office_LaserJet-143"};
    fixture_.hand(cancel);
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(cancel));
    // Listed among the jobs that ended, after those still to print, as CUPS keeps them.
    ASSERT_FALSE(pane_->state().jobs.empty());
    EXPECT_EQ(pane_->state().jobs.back().id, "Office_LaserJet-139");
    EXPECT_EQ(job_state_of("Office_LaserJet-143"), mirn::os_actions::printing::job_canceled);

    // The device refuses: the failure text is the outcome and the notice.
    const PrinterOperation retry = op::RetryJob{"Office_LaserJet-142"};
    fixture_.hand(retry);
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(),
              failed(retry, "print job Office_LaserJet-142 is not stopped or ended"));
}

// A reading of the queues that came back only after the device had moved on is no word on the
// device as it is: a queue added meanwhile, which the next page shows, is paused there and not
// refused as gone.
TEST_F(PrintersPaneTest, AReadingThatArrivedAfterTheDeviceMovedOnRefusesNothingTheNextPageShows) {
    backend_->hold_next_answer();
    fixture_.rebuild_pane();
    for (int i = 0; i < 500 && backend_->answers_held.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(backend_->answers_held.load(), 1) << "the page read the queues";

    nlohmann::json doc = device();
    doc["printing"]["queues"].push_back(idle_queue("Attic_Printer"));
    std::ofstream(fixture_.home().device_file()) << doc.dump();
    fixture_.rebuild_pane();
    fixture_.settle();
    ASSERT_EQ(queue_names().back(), "Attic_Printer");

    // The page that read the queues before the queue came is gone; its reading comes back now.
    backend_->release_answers();
    backend_->wait_for_workers();

    const PrinterOperation pause = op::SetEnabled{"Attic_Printer", false};
    const OperationStatus answer = fixture_.hand(pause);
    const auto* refused = std::get_if<operation_status::Failed>(&answer);
    ASSERT_EQ(refused, nullptr) << refused->message;
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(pause));
    EXPECT_FALSE(queue(device(), "Attic_Printer")["enabled"].get<bool>());
}

TEST_F(PrintersPaneTest, RequestsNamingNothingTheListsHoldFail) {
    const PrinterOperation queue_gone = op::SetDefault{"Nowhere"};
    hand_unchecked(queue_gone);
    EXPECT_EQ(fixture_.cells().status.get(), failed(queue_gone, kQueueGone));
    const PrinterOperation job_gone = op::CancelJob{"Nowhere-1"};
    hand_unchecked(job_gone);
    EXPECT_EQ(fixture_.cells().status.get(), failed(job_gone, kJobGone));
    // Names are matched exactly, not by their control key.
    const PrinterOperation near_miss = op::Remove{"office_laserjet"};
    hand_unchecked(near_miss);
    EXPECT_EQ(fixture_.cells().status.get(), failed(near_miss, kQueueGone));
    EXPECT_FALSE(pane_->state().remove_pending.has_value());
}

TEST_F(PrintersPaneTest, RefreshAndDiscoverCompleteWhenTheirWorkersAnswer) {
    const PrinterOperation refresh = op::Refresh{};
    fixture_.hand(refresh);
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(refresh));

    const PrinterOperation discover = op::Discover{};
    fixture_.hand(discover);
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(discover));
    ASSERT_EQ(pane_->state().discovered.size(), 2U);

    // A failed part no longer shows the list an earlier read gave, and fails the operation with
    // the notice.
    backend_->fail_jobs("the spooler is not answering");
    fixture_.hand(refresh);
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(), failed(refresh, "Jobs: the spooler is not answering"));
    EXPECT_EQ(pane_->state().jobs_reading, ListReading::failed);
    EXPECT_EQ(pane_->state().queues.size(), 3U);

    backend_->fail_discovery("printer discovery needs a network connection");
    fixture_.hand(discover);
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(),
              failed(discover, "printer discovery needs a network connection"));
    EXPECT_EQ(pane_->state().discovered.size(), 2U);
    // Said beside the search, and still there after the next status read.
    fixture_.hand(refresh);
    fixture_.settle();
    const auto nearby = card_texts("Nearby");
    ASSERT_TRUE(nearby.has_value());
    EXPECT_EQ(nearby->front(),
              "Printers could not be looked for: printer discovery needs a network connection");
}

TEST_F(PrintersPaneTest, APressWhileItsWorkerRunsStartsNoOther) {
    backend_->hold_reads();
    const int reads = backend_->queue_reads.load();
    // The reads are held, so the pane keeps waiting: turns, not settling.
    for (int press = 0; press < 2; ++press) {
        const auto outcome = fixture_.activate(std::string(kRefreshId), "click");
        ASSERT_NE(outcome.state, OutcomeState::Failed) << outcome.message.value_or("");
        for (int i = 0; i < 5; ++i) fixture_.turn();
    }
    EXPECT_TRUE(pane_->state().refreshing);
    EXPECT_FALSE(fixture_.idle());
    backend_->release_reads();
    fixture_.settle();
    EXPECT_EQ(backend_->queue_reads.load(), reads + 1);
    EXPECT_FALSE(pane_->state().refreshing);
    EXPECT_EQ(doc_bool(fixture_.document(), mirn::collab::ObjId::root(), kRefreshId), kDocFalse);
}

// The reading the page takes every few seconds by itself says nothing: the Refresh button a
// person may be on keeps its name while it runs, and a reading that brings what is shown leaves
// the page as it is, so a screen reader hears no change either.
TEST_F(PrintersPaneTest, TheReadingEveryFewSecondsRenamesNothingAndRebuildsNothing) {
    const auto refresh_button = [&]() -> const mirn::toolkit::Widget* {
        const mirn::toolkit::Widget* found = nullptr;
        std::function<void(const mirn::toolkit::Widget&)> walk =
            [&](const mirn::toolkit::Widget& widget) {
                if (widget.id() == kRefreshId) found = &widget;
                widget.children([&](const mirn::toolkit::Widget& child) {
                    walk(child);
                    return mirn::toolkit::Walk::Continue;
                });
            };
        walk(fixture_.pane());
        return found;
    };
    const auto refresh_label = [&] {
        auto node = settings::testing::node_with_id(fixture_.pane(), std::string(kRefreshId));
        return node ? node->label : std::string();
    };
    const mirn::toolkit::Widget* before = refresh_button();
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(refresh_label(), "Refresh");

    backend_->hold_reads();
    const int reads = backend_->queue_reads.load();
    // The next reading starts once its interval has gone by, and waits on the held backend.
    const auto deadline = std::chrono::steady_clock::now() + kRefreshInterval * 3;
    while (backend_->queue_reads.load() == reads && std::chrono::steady_clock::now() < deadline) {
        fixture_.turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GT(backend_->queue_reads.load(), reads);
    for (int i = 0; i < 5; ++i) fixture_.turn();
    EXPECT_EQ(refresh_label(), "Refresh");
    EXPECT_FALSE(pane_->state().refreshing);
    backend_->release_reads();
    fixture_.settle();
    EXPECT_EQ(refresh_button(), before) << "the page was built anew for a reading that changed "
                                           "nothing";

    // A press is the person's own refresh: the button says so until it answers.
    backend_->hold_reads();
    const auto pressed = fixture_.activate(std::string(kRefreshId), "click");
    ASSERT_NE(pressed.state, OutcomeState::Failed);
    for (int i = 0; i < 5; ++i) fixture_.turn();
    EXPECT_EQ(refresh_label(), "Refreshing\u2026");
    backend_->release_reads();
    fixture_.settle();
    EXPECT_EQ(refresh_label(), "Refresh");
}

// Refresh pressed is answered under it, in the card it heads, also when the lists read again
// are what the page showed: the label came back to "Refresh" and nothing told the person that
// their press was carried out. A reading that fails says why there.
TEST_F(PrintersPaneTest, RefreshIsAnsweredUnderItWhetherOrNotTheListsChanged) {
    press(std::string(kRefreshId));
    EXPECT_EQ(text_under(kRefreshId), "Printers refreshed.");

    const std::string gone = "CUPS is not running on this system";
    backend_->fail_queues(gone);
    backend_->fail_jobs(gone);
    press(std::string(kRefreshId));
    EXPECT_EQ(text_under(kRefreshId), "Printers could not be refreshed: " + gone);
}

// A search pressed once more that finds what the one before found, or fails as it failed,
// says so in new words by its button: the same words again would be heard by nobody.
TEST_F(PrintersPaneTest, EverySearchPressedIsAnsweredByItsButton) {
    press(std::string(kDiscoverId));
    EXPECT_EQ(text_under(kDiscoverId), "Found 2 printers nearby.");
    press(std::string(kDiscoverId));
    EXPECT_EQ(text_under(kDiscoverId), "No other printers were found nearby.");

    const std::string why = "the DNS-SD service is not running";
    backend_->fail_discovery(why);
    press(std::string(kDiscoverId));
    EXPECT_EQ(text_under(kDiscoverId), "Printers could not be looked for: " + why);
    press(std::string(kDiscoverId));
    EXPECT_EQ(text_under(kDiscoverId), "Printers still could not be looked for: " + why);
    // Said once, by the button, and not again in the card under it.
    const auto nearby = card_texts("Nearby");
    ASSERT_TRUE(nearby.has_value());
    EXPECT_EQ(std::ranges::count_if(*nearby,
                                    [&](const std::string& text) { return text.ends_with(why); }),
              1);
}

TEST_F(PrintersPaneTest, CollidingKeysGetDistinctControlsAndRequestsActOnTheNamedQueue) {
    edit_device([](nlohmann::json& printing) {
        for (const char* name : {"Office Printer", "office-printer"}) {
            printing["queues"].push_back(idle_queue(name));
        }
    });
    ASSERT_EQ(queue_names().size(), 5U);
    // The second queue of the key answers under "_2": removing it leaves the first.
    press(printer_control_id("remove", "office_printer_2"));
    EXPECT_EQ(pane_->state().remove_pending, "office-printer");
    press(confirm_remove_id("office_printer_2"));
    EXPECT_EQ(queue_names(), (std::vector<std::string>{"Office_LaserJet", "Photo_Inkjet",
                                                       "Label_Printer", "Office Printer"}));

    // A request acts on the queue it names, not on the first one sharing its key.
    edit_device([](nlohmann::json& printing) {
        printing["queues"].push_back(idle_queue("office-printer"));
    });
    const PrinterOperation pause = op::SetEnabled{"office-printer", false};
    fixture_.hand(pause);
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(pause));
    EXPECT_FALSE(queue(device(), "office-printer")["enabled"].get<bool>());
    EXPECT_TRUE(queue(device(), "Office Printer")["enabled"].get<bool>());
}

TEST_F(PrintersPaneTest, AHandedRemovalWaitsForItsConfirmationAndIsNotEndedByAnotherPress) {
    const PrinterOperation remove = op::Remove{"Label_Printer"};
    EXPECT_EQ(fixture_.hand(remove), (OperationStatus(operation_status::Running{key_of(remove)})));
    fixture_.settle();
    EXPECT_EQ(pane_->state().remove_pending, "Label_Printer");
    EXPECT_EQ(fixture_.cells().status.get(),
              (OperationStatus(operation_status::Running{key_of(remove)})));

    // The person's own change on another queue leaves the operation running.
    press(printer_control_id("enabled", "office_laserjet"));
    EXPECT_FALSE(queue(device(), "Office_LaserJet")["enabled"].get<bool>());
    EXPECT_EQ(fixture_.cells().status.get(),
              (OperationStatus(operation_status::Running{key_of(remove)})));

    press(confirm_remove_id("label_printer"));
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(remove));
    EXPECT_TRUE(queue(device(), "Label_Printer").is_null());
    EXPECT_FALSE(pane_->state().remove_pending.has_value());
}

TEST_F(PrintersPaneTest, AHandedRemovalEndsWhenTheQuestionMovesOrTheSectionIsLeft) {
    const PrinterOperation remove = op::Remove{"Label_Printer"};
    fixture_.hand(remove);
    fixture_.settle();
    press(printer_control_id("remove", "photo_inkjet"));
    EXPECT_EQ(pane_->state().remove_pending, "Photo_Inkjet");
    EXPECT_EQ(fixture_.cells().status.get(), failed(remove, kRemovalNotConfirmed));
    EXPECT_FALSE(queue(device(), "Label_Printer").is_null());

    // Cancelled through its poll: the executor fails it, and a later confirmation removes the
    // queue without touching the outcome.
    fixture_.cells().status.publish(operation_status::Idle{});
    fixture_.hand(remove);
    fixture_.settle();
    const OperationStatus cancelled = operation_status::Failed{key_of(remove), "cancelled"};
    fixture_.cells().status.publish(cancelled);
    fixture_.settle();
    EXPECT_EQ(pane_->state().remove_pending, "Label_Printer");
    press(confirm_remove_id("label_printer"));
    EXPECT_TRUE(queue(device(), "Label_Printer").is_null());
    EXPECT_EQ(fixture_.cells().status.get(), cancelled);

    // Left while it waits: the section's pane is gone, and so is the operation.
    const PrinterOperation remove_photo = op::Remove{"Photo_Inkjet"};
    fixture_.cells().status.publish(operation_status::Idle{});
    fixture_.hand(remove_photo);
    fixture_.settle();
    fixture_.drop_pane();
    EXPECT_EQ(fixture_.cells().status.get(),
              failed(remove_photo, "the settings page closed before the operation finished"));
    EXPECT_FALSE(queue(device(), "Photo_Inkjet").is_null());
}

// A removal begun on the page can be backed out of: the queue stays, and a removal handed over by
// automation for it ends as not confirmed.
TEST_F(PrintersPaneTest, ARemovalBegunCanBeBackedOutOf) {
    press(printer_control_id("remove", "photo_inkjet"));
    ASSERT_EQ(pane_->state().remove_pending, "Photo_Inkjet");
    press(cancel_remove_id("photo_inkjet"));
    EXPECT_FALSE(pane_->state().remove_pending.has_value());
    EXPECT_FALSE(queue(device(), "Photo_Inkjet").is_null());
    // The row offers "Remove…" again, not the confirmation.
    EXPECT_EQ(fixture_.activate(confirm_remove_id("photo_inkjet"), "click").state,
              OutcomeState::Failed);
    EXPECT_FALSE(queue(device(), "Photo_Inkjet").is_null());

    const PrinterOperation remove = op::Remove{"Label_Printer"};
    fixture_.hand(remove);
    fixture_.settle();
    press(cancel_remove_id("label_printer"));
    EXPECT_EQ(fixture_.cells().status.get(), failed(remove, kRemovalNotConfirmed));
    EXPECT_FALSE(pane_->state().remove_pending.has_value());
    EXPECT_FALSE(queue(device(), "Label_Printer").is_null());
}

// Before a search the card says what is offered; after one that found nothing it says so.
TEST_F(PrintersPaneTest, ASearchThatFindsNothingSaysSo) {
    const std::string before =
        "Only driverless IPP printers are offered automatically; legacy drivers are never "
        "downloaded silently.";
    EXPECT_EQ(card_texts("Nearby"), (std::vector<std::string>{before}));
    edit_device(
        [](nlohmann::json& printing) { printing["network_printers"] = nlohmann::json::array(); });
    press(std::string(kDiscoverId));
    fixture_.settle();
    const auto after = card_texts("Nearby");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->back(),
              "No driverless printers were found on this network. Make sure the printer is on and "
              "on the same network, then try again.");
}

// The status read every change starts answers without a problem; the failed change's notice
// stays on the page until the next change. A press's failure is said in its job's or printer's
// block, under the press: a card above the lists would move every button the person is about to
// press again. A request from automation, which pressed nothing, is answered in the attention card.
TEST_F(PrintersPaneTest, AFailedChangeIsStillShownAfterTheReadItStartsUnderThePress) {
    const std::string refused = "printer queue \"Photo_Inkjet\" is paused; resume it first";
    const auto attention = [&] { return card_texts(kAttention); };
    const auto activity_says = [&](const std::string& text) {
        const auto texts = card_texts("Current activity").value_or(std::vector<std::string>{});
        return std::ranges::find(texts, text) != texts.end();
    };
    const int reads_before = backend_->queue_reads.load();
    press(job_control_id("retry", "photo_inkjet_57"));
    EXPECT_GT(backend_->queue_reads.load(), reads_before);
    EXPECT_FALSE(pane_->state().refreshing);
    EXPECT_EQ(attention(), std::nullopt);
    EXPECT_TRUE(activity_says(refused));
    fixture_.save_frame("printers_failed_change");

    // A change that succeeds clears it.
    press(printer_control_id("enabled", "office_laserjet"));
    EXPECT_FALSE(activity_says(refused));

    fixture_.hand(PrinterOperation{op::RetryJob{"Photo_Inkjet-57"}});
    fixture_.settle();
    EXPECT_EQ(attention(), std::vector<std::string>{refused});
    EXPECT_FALSE(activity_says(refused));
}

// A change refused because CUPS was away says so, once, only while CUPS is away: the first
// reading CUPS answers again takes it back. A refusal of CUPS's own stays until the next change.
TEST_F(PrintersPaneTest, AChangeRefusedWhileCupsWasAwayIsTakenBackWhenCupsAnswers) {
    const std::string gone = "CUPS is not running on this system";
    const auto page_says = [&](const std::string& text) {
        for (const std::string& shown : settings::testing::page_texts(fixture_.pane())) {
            if (shown.find(text) != std::string::npos) return true;
        }
        return false;
    };
    // CUPS goes away between the reading the page shows and the person's press.
    backend_->fail_changes(gone);
    backend_->fail_queues(gone);
    backend_->fail_jobs(gone);
    press(printer_control_id("enabled", "office_laserjet"));
    ASSERT_EQ(pane_->state().change_failure, gone);
    // The refusal and the lists that could not be read have one cause, said once.
    const std::vector<std::string> texts = settings::testing::page_texts(fixture_.pane());
    EXPECT_EQ(std::ranges::count_if(texts, [&](const std::string& text) {
                  return text.find(gone) != std::string::npos;
              }),
              1);

    backend_->fail_changes(std::nullopt);
    backend_->fail_queues(std::nullopt);
    backend_->fail_jobs(std::nullopt);
    press(std::string(kRefreshId));
    EXPECT_TRUE(page_says("Office_LaserJet"));
    EXPECT_EQ(pane_->state().change_failure, std::nullopt);
    EXPECT_FALSE(page_says(gone));
}

TEST_F(PrintersPaneTest, PageButtonsChangeTheDeviceAndReadItAgain) {
    press(printer_control_id("default", "label_printer"));
    EXPECT_TRUE(queue(device(), "Label_Printer")["is_default"].get<bool>());
    EXPECT_TRUE(pane_->state().queues[2].is_default);

    press(std::string(kDiscoverId));
    ASSERT_EQ(pane_->state().discovered.size(), 2U);
    press(add_printer_id(printer_key("ipps://EPSON-ET-2850.local:631/ipp/print")));
    EXPECT_EQ(queue_names().back(), "EPSON_ET-2850");
    // A printer that was added stays in the nearby list until the next discovery.
    EXPECT_EQ(pane_->state().discovered.size(), 2U);

    press(printer_control_id("enabled", "photo_inkjet"));
    EXPECT_TRUE(queue(device(), "Photo_Inkjet")["enabled"].get<bool>());
    press(job_control_id("cancel", "photo_inkjet_57"));
    EXPECT_EQ(job_state_of("Photo_Inkjet-57"), mirn::os_actions::printing::job_canceled);
    fixture_.save_frame("printers_page_after_changes");
}

// The first text the page shows after the control `id`: the answer said by it.
std::optional<std::string> text_after(const mirn::toolkit::Widget& page, std::string_view id) {
    bool past = false;
    for (const mirn::toolkit::AccessibilityNode& node : settings::testing::page_nodes(page)) {
        if (past && node.role == mirn::toolkit::Role::Text) return node.label;
        past = past || node.id == id;
    }
    return std::nullopt;
}

// A printer that went offline and was paused shows "Resume", whatever else it reports: each press
// of the button does what it says, and is answered in words by it once the printer shows it.
TEST_F(PrintersPaneTest, PauseAndResumeOfAnOfflinePrinterMatchTheQueueAndAnswerInWords) {
    const std::string button = printer_control_id("enabled", "label_printer");
    const auto label = [&] {
        auto node = settings::testing::node_with_id(fixture_.pane(), button);
        return node ? node->label : std::string();
    };
    const auto count = [&](const std::string& text) {
        return std::ranges::count(settings::testing::page_texts(fixture_.pane()), text);
    };
    ASSERT_EQ(label(), "Pause");
    press(button);
    EXPECT_FALSE(queue(device(), "Label_Printer")["enabled"].get<bool>());
    EXPECT_EQ(label(), "Resume");
    const std::string paused = "Label_Printer is paused: its jobs wait until it is resumed.";
    EXPECT_EQ(text_after(fixture_.pane(), button), paused);
    EXPECT_EQ(count(paused), 1);

    press(button);
    EXPECT_TRUE(queue(device(), "Label_Printer")["enabled"].get<bool>());
    EXPECT_EQ(label(), "Pause");
    EXPECT_EQ(text_after(fixture_.pane(), button), "Label_Printer is no longer paused.");
    EXPECT_EQ(count(paused), 0);

    // "Make default" goes once done: the button beside it says so.
    press(printer_control_id("default", "label_printer"));
    EXPECT_EQ(text_after(fixture_.pane(), button), "Label_Printer is now the default printer.");
}

// A confirmed removal takes the printer's row and its confirmation away: it is said by the next
// printer's "Remove…", which took its place, else under the list, once.
TEST_F(PrintersPaneTest, AConfirmedRemovalIsSaidByWhatTookItsPlace) {
    press(printer_control_id("remove", "photo_inkjet"));
    press(confirm_remove_id("photo_inkjet"));
    ASSERT_TRUE(queue(device(), "Photo_Inkjet").is_null());
    const std::string removed = "Photo_Inkjet was removed.";
    EXPECT_EQ(text_after(fixture_.pane(), printer_control_id("remove", "label_printer")), removed);
    EXPECT_EQ(std::ranges::count(settings::testing::page_texts(fixture_.pane()), removed), 1);

    press(printer_control_id("remove", "label_printer"));
    press(confirm_remove_id("label_printer"));
    ASSERT_TRUE(queue(device(), "Label_Printer").is_null());
    EXPECT_EQ(text_after(fixture_.pane(), std::string(kDiscoverId)), "Label_Printer was removed.");
    EXPECT_EQ(std::ranges::count(settings::testing::page_texts(fixture_.pane()), removed), 0);
}

// A job cancelled takes its row away: the job that took its place says so, once. A printer found
// on the network and added says so by its "Add".
TEST_F(PrintersPaneTest, ACancelledJobAndAnAddedPrinterAreAnsweredInWords) {
    press(job_control_id("cancel", "office_laserjet_143"));
    const std::string cancelled = "Job Office_LaserJet-143 was cancelled.";
    EXPECT_EQ(text_after(fixture_.pane(), job_control_id("retry", "photo_inkjet_57")), cancelled);
    EXPECT_EQ(std::ranges::count(settings::testing::page_texts(fixture_.pane()), cancelled), 1);

    press(std::string(kDiscoverId));
    const std::string add = add_printer_id(printer_key("ipps://EPSON-ET-2850.local:631/ipp/print"));
    press(add);
    EXPECT_EQ(text_after(fixture_.pane(), add), "EPSON ET-2850 was added to the printers.");
    EXPECT_EQ(std::ranges::count(settings::testing::page_texts(fixture_.pane()), cancelled), 0);
}

// A button that goes with its press hands the keyboard on: a printer made the default loses its
// "Make default", which the next printer's takes, else the next button of its row.
TEST_F(PrintersPaneTest, AButtonThatGoesWithItsPressHandsTheKeyboardOnNearby) {
    const Case cases[] = {
        {printer_control_id("default", "photo_inkjet"), printer_control_id("default", "label_printer")},
        {printer_control_id("default", "label_printer"), printer_control_id("enabled", "label_printer")},
    };
    for (const Case& c : cases) {
        press_held(c.pressed);
        EXPECT_EQ(holder(), c.heir) << c.pressed;
    }
}

// A job cancelled leaves its place for the jobs that ended, after those still to print, as the
// print system lists them: the job that took its place takes the keyboard and says so, where the
// person pressed, not the cancelled job's row further down. Retried, it goes up among those still
// to print, and the same holds.
TEST_F(PrintersPaneTest, AJobThatLeavesItsPlaceIsAnsweredByTheJobInItsPlace) {
    // 142 printing, 143 waiting, 57 stopped (Retry, Cancel), 139 failed (Retry).
    press_held(job_control_id("cancel", "office_laserjet_142"));
    ASSERT_EQ(job_state_of("Office_LaserJet-142"), mirn::os_actions::printing::job_canceled);
    EXPECT_EQ(job_ids(), (std::vector<std::string>{"Office_LaserJet-143", "Photo_Inkjet-57",
                                                   "Office_LaserJet-142", "Office_LaserJet-139"}));
    const std::string cancelled = "Job Office_LaserJet-142 was cancelled.";
    EXPECT_EQ(holder(), job_control_id("cancel", "office_laserjet_143"));
    EXPECT_EQ(text_after(fixture_.pane(), job_control_id("cancel", "office_laserjet_143")),
              cancelled);
    EXPECT_EQ(std::ranges::count(settings::testing::page_texts(fixture_.pane()), cancelled), 1);

    // 142 retried goes up among those still to print, and 57, which takes its place, has a
    // Retry like the one pressed.
    press_held(job_control_id("retry", "office_laserjet_142"));
    ASSERT_EQ(job_ids(), (std::vector<std::string>{"Office_LaserJet-142", "Office_LaserJet-143",
                                                   "Photo_Inkjet-57", "Office_LaserJet-139"}));
    EXPECT_EQ(holder(), job_control_id("retry", "photo_inkjet_57"));
    EXPECT_EQ(text_after(fixture_.pane(), job_control_id("retry", "photo_inkjet_57")),
              "Job Office_LaserJet-142: Waiting.");
}

// The only job cancelled stays in its place, listed as cancelled: its Retry, where its Cancel
// stood, takes the keyboard and says so. A print system that keeps no history lists it no more:
// no job is left to take its place and no control follows the list, and the keyboard goes to
// the control just above the list, which says it, not to the page's first control far above.
TEST_F(PrintersPaneTest, TheLastJobCancelledIsAnsweredWhereItWas) {
    edit_device([](nlohmann::json& printing) {
        nlohmann::json jobs = nlohmann::json::array();
        for (const auto& job : printing["jobs"]) {
            if (job["id"] == "Office_LaserJet-143") jobs.push_back(job);
        }
        printing["jobs"] = jobs;
    });
    press_held(job_control_id("cancel", "office_laserjet_143"));
    EXPECT_EQ(holder(), job_control_id("retry", "office_laserjet_143"));
    EXPECT_EQ(text_after(fixture_.pane(), job_control_id("retry", "office_laserjet_143")),
              "Job Office_LaserJet-143: Canceled.");

    press_held(job_control_id("retry", "office_laserjet_143"));
    backend_->forget_ended_jobs();
    press_held(job_control_id("cancel", "office_laserjet_143"));
    EXPECT_TRUE(pane_->state().jobs.empty());
    EXPECT_EQ(holder(), std::string(kDiscoverId));
    EXPECT_EQ(text_after(fixture_.pane(), std::string(kDiscoverId)),
              "Job Office_LaserJet-143 was cancelled.");
}

// A press of an item's button is answered by it at once, while its change still waits on a slow
// print server, in words of what it is doing; its outcome takes their place.
TEST_F(PrintersPaneTest, AnItemsPressSaysWhatItDoesWhileItsChangeWaitsOnTheServer) {
    press(std::string(kDiscoverId));
    struct Case {
        std::string control;
        std::string underway;
        std::string done;
    };
    const Case cases[] = {
        {add_printer_id(printer_key("ipps://EPSON-ET-2850.local:631/ipp/print")),
         "Adding EPSON ET-2850 to the printers…", "EPSON ET-2850 was added to the printers."},
        {printer_control_id("enabled", "label_printer"), "Pausing Label_Printer…",
         "Label_Printer is paused: its jobs wait until it is resumed."},
    };
    for (const Case& c : cases) {
        backend_->hold_changes();
        const auto pressed = fixture_.activate(c.control, "click");
        ASSERT_NE(pressed.state, OutcomeState::Failed) << pressed.message.value_or("");
        for (int i = 0; i < 5; ++i) fixture_.turn();
        EXPECT_EQ(text_after(fixture_.pane(), c.control), c.underway) << c.control;
        backend_->release_changes();
        fixture_.settle();
        EXPECT_EQ(text_after(fixture_.pane(), c.control), c.done) << c.control;
        EXPECT_EQ(std::ranges::count(settings::testing::page_texts(fixture_.pane()), c.underway),
                  0);
    }
}

// A print server that is slow to answer never holds up the window: the change waits on its
// worker, and the next one runs after it.
TEST_F(PrintersPaneTest, ChangesWaitOnTheirWorkerInTheOrderAsked) {
    backend_->hold_changes();
    const PrinterOperation resume = op::SetEnabled{"Photo_Inkjet", true};
    fixture_.hand(resume);
    const auto pressed =
        fixture_.activate(printer_control_id("enabled", "office_laserjet"), "click");
    ASSERT_NE(pressed.state, OutcomeState::Failed) << pressed.message.value_or("");
    for (int i = 0; i < 5; ++i) fixture_.turn();
    EXPECT_FALSE(fixture_.idle());
    EXPECT_EQ(fixture_.cells().status.get(),
              (OperationStatus(operation_status::Running{key_of(resume)})));
    EXPECT_TRUE(queue(device(), "Office_LaserJet")["enabled"].get<bool>());

    backend_->release_changes();
    fixture_.settle();
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(resume));
    EXPECT_TRUE(queue(device(), "Photo_Inkjet")["enabled"].get<bool>());
    EXPECT_FALSE(queue(device(), "Office_LaserJet")["enabled"].get<bool>());
    // The read the last change started shows both.
    EXPECT_EQ(pane_->state().queues[0].state, mirn::os_actions::printing::queue_paused);
    EXPECT_EQ(pane_->state().queues[1].state, mirn::os_actions::printing::queue_ready);
}

// An office's print server of many queues: only the rows near the window are built, and every
// queue is reached all the same, by the keyboard and by its controls' ids.
TEST(PrintersPage, EveryQueueIsReachedWhileOnlyThoseInViewAreBuilt) {
    constexpr int kQueues = 120;
    auto backend = std::make_shared<ScriptedBackend>();
    PaneFixture fixture(settings::testing::in_scroll_view([&](const PaneInputs& in) {
                            auto pane = std::make_unique<PrintersPane>(backend);
                            pane->with_operation_requests(*in.operation_requests)
                                .with_operation_status(*in.operation_status);
                            return pane;
                        }),
                        Section::Printers);
    fixture.settle();
    backend->wait_for_workers();
    nlohmann::json doc = nlohmann::json::parse(fixture.home().device_document());
    nlohmann::json queues = nlohmann::json::array();
    for (int i = 0; i < kQueues; ++i) {
        queues.push_back({{"name", "Office_" + std::to_string(i)}, {"model", "Example Laser"},
                          {"uri", "ipp://printers.example/" + std::to_string(i)},
                          {"location", "Floor 3"}, {"is_default", i == 0}, {"enabled", true},
                          {"online", true}, {"accepting_jobs", true}, {"message", nullptr},
                          {"live_details", false}, {"supplies", nullptr}});
    }
    doc["printing"]["queues"] = queues;
    std::ofstream(fixture.home().device_file()) << doc.dump();
    fixture.rebuild_pane();
    fixture.settle();
    EXPECT_LT(settings::testing::built_with_prefix(fixture, "settings.printers.enabled."),
              std::size_t{40});

    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "keys together" : "a key a turn");
        // Three buttons a row: Make default, Pause, Remove.
        const std::vector<std::string> passed = settings::testing::tab_from(
            fixture, "settings.printers.enabled.office_1", 3 * 60, together);
        for (int i = 2; i <= 60; ++i) {
            const std::string pause = "settings.printers.enabled.office_" + std::to_string(i);
            EXPECT_NE(std::ranges::find(passed, pause), passed.end()) << pause;
        }
    }

    const std::string last = "Office_" + std::to_string(kQueues - 1);
    const auto pressed =
        fixture.activate("settings.printers.enabled.office_" + std::to_string(kQueues - 1), "click");
    EXPECT_NE(pressed.state, OutcomeState::Failed) << pressed.message.value_or("");
    fixture.settle();
    for (const auto& queue : nlohmann::json::parse(fixture.home().device_document())["printing"]["queues"]) {
        if (queue["name"] == last) EXPECT_EQ(queue["enabled"], false) << "paused";
    }
    backend->wait_for_workers();
}

}  // namespace
}  // namespace settings::panes::printers
