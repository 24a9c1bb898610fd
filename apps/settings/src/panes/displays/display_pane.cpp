#include "panes/displays/display_pane.hpp"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "display/display_labels.hpp"
#include "panes/displays/display_answer_place.hpp"
#include "panes/displays/display_doc.hpp"
#include "panes/displays/display_texts.hpp"
#include "panes/displays/display_view.hpp"
#include "panes/kit/answer_place.hpp"
#include "panes/kit/dispatcher_handle.hpp"
#include "payloads/command_of.hpp"
#include "preferences/preferences.hpp"
#include "settings_store/hardware/display_backend.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::panes::displays {
namespace {

namespace hw = mirn::settings_store::hardware;
namespace labels = settings::display;

// A little over a second, so that a page that has just looked counts as settled.
constexpr auto kSnapshotLook = std::chrono::milliseconds(1010);

// What the document keys of a display's own controls begin with.
constexpr std::string_view kOutputControlPrefix = "display.output.";

constexpr std::string_view kReadingDisplays = "Reading the displays\u2026";

}  // namespace

std::expected<void, std::string> save_display_prefs(
    const std::function<void(DisplayPrefs&)>& change) {
    auto saved = change_preferences([&](Preferences& prefs) { change(prefs.display); });
    if (!saved) return std::unexpected(std::move(saved.error()));
    return {};
}

DisplaysPane::DisplaysPane(Options options) : options_(std::move(options)) {
    if (!options_.save) options_.save = save_display_prefs;
    dispatcher_ = default_dispatcher(options_.dispatcher);
    // A change whose task stops fails with the reason, like a change the device refused.
    brightness_job_.on_failure(
        [](const JobFailure& failure) { return BrightnessReply(failure.text); });
    if (options_.workers.start_probe) {
        probe_job_.spawn([](JobTicket<BrightnessProbe> ticket, std::stop_token) {
            std::move(ticket).publish(probe_brightness());
        });
    }
    loaded_prefs_ = load_preferences().display;
    follow_files(
        preferences_file(), [] { return load_preferences().display; },
        [this](DisplayPrefs stored) { show_stored_prefs(std::move(stored)); });
    reading_notice_ = std::string(kReadingDisplays);
    // The displays are read on the worker: the display server, or a large simulated device,
    // may take its time, and the window does not wait for it.
    reading_job_.on_failure([](const JobFailure& failure) {
        DisplayReading failed;
        failed.snapshot.notice = "The displays could not be read: " + failure.text;
        return failed;
    });
    start_reading();
    if (std::optional<std::filesystem::path> snapshot = hw::display_snapshot_path()) {
        snapshot_followed_ = true;
        follow_files({*snapshot}, [] { return true; }, [this](bool) { snapshot_touched_ = true; });
    }
    // A turn whose task stopped leaves the record as last read; a request it carried fails
    // with the reason, so that the operation it answers still ends.
    transaction_job_.on_failure([this](const JobFailure& failure) {
        TransactionTurn failed;
        failed.transaction = transaction_;
        if (turn_request_failure_) {
            failed.failures.push_back(std::string(*turn_request_failure_) + failure.text);
        }
        return failed;
    });
    last_snapshot_check_ = Clock::now();
    last_sync_ = last_snapshot_check_;
    set_waiting(true);
}

void DisplaysPane::start_reading() {
    const bool started = reading_job_.spawn(
        [](JobTicket<DisplayReading> ticket, std::stop_token) {
            std::move(ticket).publish(read_displays());
        });
    // A window that takes no publications has no worker to wait for.
    if (!started) take_reading(read_displays());
}

DisplaysPane::~DisplaysPane() = default;

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    auto pane = std::make_unique<DisplaysPane>();
    pane->with_operation_cells(inputs);
    return pane;
}

std::vector<labels::DisplayOutput> DisplaysPane::connected_outputs() const {
    std::vector<labels::DisplayOutput> connected;
    std::ranges::copy_if(outputs_, std::back_inserter(connected),
                         [](const auto& output) { return output.connected; });
    return connected;
}

bool DisplaysPane::looks_every_second() const {
    if (!snapshot_followed_) return true;
    return transaction_ && (transaction_->phase == hw::transaction_phase::kRequested ||
                            transaction_->phase == hw::transaction_phase::kApplying ||
                            transaction_->phase == hw::transaction_phase::kAwaitingKeep);
}

std::optional<mirn::toolkit::Deadline> DisplaysPane::next_wake_deadline() const {
    const auto own = Pane::next_wake_deadline();
    if (!looks_every_second()) return own;
    const auto look = mirn::toolkit::Deadline::from(last_sync_ + kSnapshotLook);
    if (!own || look.time_point() < own->time_point()) return look;
    return own;
}

void DisplaysPane::reload_live() {
    live_config_ = loaded_config_;
    std::int32_t i = 0;
    for (const auto& output : outputs_) {
        if (!output.connected) continue;
        // The display default: primary when first, side by side in list order.
        hw::OutputConfig entry;
        entry.primary = i == 0;
        entry.position = {1920 * i, 0};
        live_config_.outputs.try_emplace(output.connector, entry);
        ++i;
    }
}

void DisplaysPane::sync_state(mirn::toolkit::SyncContext&) {
    last_sync_ = Clock::now();
    saves_.deliver();
    if (auto turn = transaction_job_.poll()) take_turn(std::move(*turn));
    // A request is answered once no save and no transaction request it may have started waits.
    if (answer_after_saves_ && !saves_.pending() && !request_turn_in_flight()) {
        if (inbox_.running(answer_after_saves_->key)) answer_unchanged(*answer_after_saves_);
        answer_after_saves_.reset();
    }
    take_brightness_reply();
    take_probe();
    if (auto reading = reading_job_.poll()) take_reading(std::move(*reading));
    look_at_snapshot();
    if (needs_seed_ && displays_read_) seed();
    show_refused_preferences();
    inbox_.collect();
    // A brightness request is judged against the probed value, a layout against the displays
    // read: requests wait for both.
    if (probe_answered() && displays_read_) handle_requests();
    if (staged_said_ && !staged_) {
        staged_said_ = false;
        withdraw_answer();
    }
    refresh_countdown();
    set_waiting(!probe_answered() || !displays_read_ || reading_job_.is_active() ||
                request_turn_in_flight() || brightness_in_flight_ || inbox_.holds() ||
                saves_.pending());
}

mirn::toolkit::WidgetBox DisplaysPane::view() const {
    std::optional<std::pair<std::string, std::string>> shown;
    if (problem_) shown.emplace(*problem_, problem_place_);
    const bool new_problem = shown && shown != shown_problem_;
    shown_problem_ = std::move(shown);
    const bool refusal_staged = staged_ && transaction_ && refused_staged_ == transaction_->id &&
                                transaction_->phase == hw::transaction_phase::kRejected;
    // The Keep card's buttons come into view once, when the change first waits for them.
    bool reveal_keep = false;
    if (transaction_ && transaction_->phase == hw::transaction_phase::kAwaitingKeep &&
        (!keep_card_shown_ || keep_card_shown_->first != transaction_->id)) {
        keep_card_shown_.emplace(transaction_->id, seconds_left_);
        reveal_keep = true;
    }
    const std::uint64_t keep_seconds_told = keep_card_shown_ ? keep_card_shown_->second : 0;
    return display_view({connected_outputs(), outputs_, live_config_, staged_, transaction_,
                         seconds_left_, keep_seconds_told, has_ambient_light_sensor_, loaded_prefs_, document(),
                         displays_read_ ? notice_ : reading_notice_, problem_, problem_place_,
                         new_problem, transaction_note_,
                         std::exchange(transaction_note_new_, false), refusal_staged,
                         refusal_over_try_again_, reveal_keep,
                         brightness_failure_});
}

void DisplaysPane::take_probe() {
    if (auto probe = probe_job_.poll()) {
        has_ambient_light_sensor_ = probe->has_ambient_light_sensor;
        probed_brightness_ = probe->brightness;
        brightness_ = probe->brightness;
        brightness_failure_ = std::move(probe->failure);
        put_number(document(), display_key::kBrightness, brightness_);
        state_changed();
    }
}

void DisplaysPane::look_at_snapshot() {
    const auto now = Clock::now();
    const bool due = looks_every_second() && now - last_snapshot_check_ >= std::chrono::seconds(1);
    // A change told while the displays are read is looked at once they have been.
    const bool told = snapshot_touched_ && displays_read_ && !reading_job_.is_active();
    if (!due && !told) return;
    last_snapshot_check_ = now;
    // The transaction is view state: its phase and countdown show on the page.
    follow_transaction();
    // Only marks are looked at here; the displays themselves are read on the worker.
    if (!displays_read_ || reading_job_.is_active()) return;
    snapshot_touched_ = false;
    if (display_snapshot_time() == snapshot_modified_ &&
        hw::display_snapshot_generation() == generation_) {
        return;
    }
    start_reading();
}

void DisplaysPane::take_reading(DisplayReading reading) {
    const bool first = !displays_read_;
    displays_read_ = true;
    snapshot_modified_ = reading.modified;
    generation_ = reading.generation;
    auto outputs = labels::display_outputs(reading.snapshot);
    if (first || reading.snapshot.notice != notice_) {
        notice_ = reading.snapshot.notice;
        state_changed();
    }
    // Any device change touches the snapshot; only a change of the displays reseeds.
    if (!first && outputs == outputs_ && reading.config == loaded_config_) return;
    // A layout staged for other displays no longer says anything about these.
    if (outputs != outputs_) drop_staged();
    outputs_ = std::move(outputs);
    loaded_config_ = std::move(reading.config);
    reload_live();
    needs_seed_ = true;
    state_changed();
}

bool DisplaysPane::holds_unsaved_change() const { return inbox_.holds() || saves_.pending(); }

void DisplaysPane::show_stored_prefs(DisplayPrefs stored) {
    // Before the controls are seeded they take what was loaded.
    if (!seeded_) {
        if (stored == loaded_prefs_) return;
        loaded_prefs_ = std::move(stored);
        state_changed();
        return;
    }
    if (stored == prefs_) return;
    prefs_ = stored;
    loaded_prefs_ = std::move(stored);
    mirn::collab::Document& doc = document();
    put_bool(doc, display_key::kAutoBrightness, prefs_.auto_brightness);
    put_bool(doc, display_key::kNightLight, prefs_.night_light);
    put_text(doc, display_key::kWarmth, labels::warmth_label(prefs_.night_light_temperature));
    put_text(doc, display_key::kScale, labels::scale_label(prefs_.scale));
    state_changed();
}

void DisplaysPane::seed() {
    mirn::collab::Document& doc = document();
    if (!seeded_) prefs_ = loaded_prefs_;
    put_number(doc, display_key::kBrightness, brightness_);
    put_bool(doc, display_key::kAutoBrightness, prefs_.auto_brightness);
    put_bool(doc, display_key::kNightLight, prefs_.night_light);
    put_text(doc, display_key::kWarmth, labels::warmth_label(prefs_.night_light_temperature));
    put_text(doc, display_key::kScale, labels::scale_label(prefs_.scale));
    for (auto key : {display_key::kApply, display_key::kKeep, display_key::kRevert}) {
        put_bool(doc, key, false);
    }
    seed_shown_layout();
    needs_seed_ = false;
    seeded_ = true;
}

std::optional<std::pair<std::string, actions::DisplayOperation>> DisplaysPane::running_operation()
    const {
    if (!inbox_.status_attached()) return std::nullopt;
    const OperationStatus status = inbox_.status().get();
    const auto* running = std::get_if<operation_status::Running>(&status);
    if (running == nullptr) return std::nullopt;
    const std::string prefix = std::string(actions::command_of<Operation>()) + ":";
    if (!running->key.starts_with(prefix)) return std::nullopt;
    auto operation = actions::parse_operation_text<Operation>(
        std::string_view(running->key).substr(prefix.size()));
    if (!operation) return std::nullopt;
    return std::pair{running->key, std::move(*operation)};
}

void DisplaysPane::note_outcome(const DeviceLocalOutcome& outcome, std::string place) {
    // What a change made in one of the page's controls came to is said in words by it: a layout
    // choice was otherwise answered only by the card at the page's foot, often below the window,
    // and a choice the layout already held by nothing at all. A failure is the page's problem,
    // said under the control the same way.
    if (!outcome.succeeded) {
        withdraw_answer();
        staged_said_ = false;
    } else if (!place.empty() && place != kTransactionPlace) {
        answer_press(place, outcome.message);
        staged_said_ = outcome.message == display_text::kStaged;
    }
    std::optional<std::string> problem;
    if (!outcome.succeeded) problem = outcome.message;
    if (!problem) place.clear();
    if (problem == problem_ && place == problem_place_) return;
    problem_ = std::move(problem);
    problem_place_ = std::move(place);
    state_changed();
}

void DisplaysPane::note_transaction(std::string text, bool answers_press) {
    transaction_note_ = std::move(text);
    transaction_note_new_ = answers_press;
    keep_keyboard_in_card(kTransactionAnswer);
    state_changed();
}

void DisplaysPane::keep_keyboard_in_card(std::string_view to) {
    if (child() == nullptr) return;
    static constexpr std::array<std::string_view, 5> kCardControls{
        kApplyButton, "settings.display.keep", "settings.display.revert",
        "settings.display.discard", kTransactionAnswer};
    const std::optional<std::string> held = focused_control(*child());
    if (held && *held != to && std::ranges::find(kCardControls, *held) != kCardControls.end()) {
        hand_keyboard_to(std::string(to));
    }
}

bool DisplaysPane::say_refusal_in_place(std::string_view resource, std::string_view action,
                                        const std::string& refusal) {
    // The page's own answer to the press, told back: it is on the page already.
    if (problem_ == refusal) return true;
    // A preference kept in the settings file is named by its label, as every page names a
    // setting that was not saved (a change the window dropped behind another's refusal, say).
    const std::string place = answer_place(resource, action);
    const bool preference = place == display_key::kAutoBrightness ||
                            place == display_key::kNightLight || place == display_key::kWarmth;
    note_outcome(DeviceLocalOutcome::failure(preference ? refusal_text(resource, action, refusal)
                                                        : refusal_text(refusal)),
                 place);
    return true;
}

void DisplaysPane::press_answered(std::string_view resource, std::string_view action,
                                  const std::optional<std::string>& refusal) {
    if (!refusal) return;
    const std::string place = answer_place(resource, action);
    if (place == display_key::kNightLight || place == display_key::kWarmth) {
        refused_controls_.push_back(place);
    }
}

void DisplaysPane::show_refused_preferences() {
    // Before the seed the controls take the stored values anyway.
    if (!seeded_) refused_controls_.clear();
    for (const std::string& place : std::exchange(refused_controls_, {})) {
        if (place == display_key::kNightLight) {
            put_bool(document(), display_key::kNightLight, prefs_.night_light);
        } else {
            put_text(document(), display_key::kWarmth,
                     labels::warmth_label(prefs_.night_light_temperature));
        }
        state_changed();
    }
}

void DisplaysPane::report_completion(DeviceLocalOutcome outcome) {
    const auto running = running_operation();
    note_outcome(outcome, running ? answer_place(running->second) : std::string());
    if (running) inbox_.answer(running->first, std::move(outcome));
}

void DisplaysPane::answer(const std::string& key, DeviceLocalOutcome outcome, std::string place) {
    note_outcome(outcome, std::move(place));
    inbox_.answer(key, std::move(outcome));
}

void DisplaysPane::handle_requests() {
    if (auto request = inbox_.next()) {
        if (auto gone = stage_operation(request->operation, true)) {
            answer(request->key, DeviceLocalOutcome::failure(*gone),
                   answer_place(request->operation));
            return;
        }
        std::string place = answer_place(request->operation);
        const bool layout_choice = place.starts_with(kOutputControlPrefix);
        if (layout_choice) layout_control_ = std::move(place);
        apply_brightness(
            std::holds_alternative<actions::display::SetBrightness>(request->operation));
        apply_preferences(*request);
        // Only a display's own choice stages a layout. Any other request (Revert, Night Light)
        // leaves the staged one alone: built again against a reading that came meanwhile (another
        // program moved a display) it would differ, and its "staged" would answer that request.
        if (layout_choice) stage_layout();
        run_transaction();
        if (!inbox_.running(request->key)) return;
        if (saves_.pending() || request_turn_in_flight()) {
            answer_after_saves_ = std::move(*request);
        } else {
            answer_unchanged(*request);
        }
        return;
    }
    if (auto running = running_operation()) {
        // Taken earlier and still in flight: its values stay shown, and it acts no more.
        (void)stage_operation(running->second, false);
        return;
    }
    reset_document();
}

}  // namespace settings::panes::displays
