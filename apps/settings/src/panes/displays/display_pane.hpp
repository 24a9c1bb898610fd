#pragma once

// The Displays section's pane: the outputs with their layout, brightness, Night Light and the
// desktop scale. Its controls change nothing themselves: each is bound to an action of the
// Displays resource, whose operation the executor hands back here. Brightness and the display
// preferences are applied at once; layout changes are staged as a validated candidate, applied
// as a display transaction, and kept or restored. Every request taken is answered.
// UI thread only.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/display_output.hpp"
#include "operation_state/operation_state.hpp"
#include "os_actions/dispatcher.hpp"
#include "panes/displays/display_workers.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/preference_saves.hpp"
#include "payloads/payload.hpp"
#include "preferences/device_prefs.hpp"
#include "settings_store/hardware/display_config.hpp"
#include "settings_store/hardware/display_transaction.hpp"

namespace settings::panes::displays {

// Changes the display section of the preferences document: loads the document, lets `change`
// edit the section, saves. The pane's tests stand in for it.
using DisplayPrefsSaver = std::function<std::expected<void, std::string>(
    const std::function<void(DisplayPrefs&)>& change)>;

std::expected<void, std::string> save_display_prefs(
    const std::function<void(DisplayPrefs&)>& change);

class DisplaysPane final : public OperationPane<actions::DisplayOperation> {
  public:
    struct Options {
        // The injected dispatcher; none gives the device's own.
        std::shared_ptr<mirn::os_actions::Dispatcher> dispatcher;
        DisplayPrefsSaver save;
        WorkerOptions workers;
    };

    explicit DisplaysPane(Options options);
    DisplaysPane() : DisplaysPane(Options{}) {}
    ~DisplaysPane() override;

    std::string_view type_name() const override {
        return "settings::panes::display::DisplayPane";
    }
    std::string_view widget_name() const override { return "DisplayPane"; }
    // The snapshot look, about once a second while the page is shown.
    std::optional<mirn::toolkit::Deadline> next_wake_deadline() const override;

    // What the page shows; read by the view and by tests.
    std::vector<settings::display::DisplayOutput> connected_outputs() const;
    const std::vector<settings::display::DisplayOutput>& outputs() const { return outputs_; }
    const mirn::settings_store::hardware::DisplayConfig& live_config() const {
        return live_config_;
    }
    const std::optional<mirn::settings_store::hardware::DisplayConfig>& staged() const {
        return staged_;
    }
    const std::optional<mirn::settings_store::hardware::DisplayTransaction>& transaction() const {
        return transaction_;
    }
    // Whole seconds until an unkept change is restored; 0 without a deadline.
    std::uint64_t seconds_left() const { return seconds_left_; }
    bool has_ambient_light_sensor() const { return has_ambient_light_sensor_; }
    const std::optional<std::string>& notice() const { return notice_; }
    const std::optional<std::string>& problem() const { return problem_; }
    // The control-document key of the control the problem answers (display_answer_place).
    const std::string& problem_place() const { return problem_place_; }
    // What the transaction card says of its last press, or of a change that went back without a
    // request of the page's.
    const std::optional<std::string>& transaction_note() const { return transaction_note_; }
    bool probe_answered() const { return !probe_job_.is_active(); }
    float brightness() const { return brightness_; }
    // Why the brightness has not been read; none once the device has told it.
    const std::optional<std::string>& brightness_failure() const { return brightness_failure_; }
    const DisplayPrefs& prefs() const { return prefs_; }
    const DisplayPrefs& loaded_prefs() const { return loaded_prefs_; }

  private:
    using Clock = std::chrono::steady_clock;
    using Operation = actions::DisplayOperation;

    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;
    // A press the executor refused is said under the control pressed, as the page's own
    // answers are.
    bool say_refusal_in_place(std::string_view resource, std::string_view action,
                              const std::string& refusal) override;
    // A refused press of a preference's control (one the window held behind another change and
    // dropped with that change's refusal, say) leaves the value in force shown at the next sync:
    // the control shows what the person set until its change is answered.
    void press_answered(std::string_view resource, std::string_view action,
                        const std::optional<std::string>& refusal) override;
    void show_refused_preferences();

    // Sync steps, in order.
    void take_brightness_reply();
    void take_probe();
    void start_reading();
    void take_reading(DisplayReading reading);
    void look_at_snapshot();
    // Whether the page looks at the displays every second: a backend that tells its changes
    // only by its generation, or by nothing, is looked at so; a snapshot kept in a file the
    // page follows tells its own changes, and only a change waiting for Keep counts down.
    bool looks_every_second() const;
    // The preferences as stored: when another program changed the section, the page and its
    // controls show the stored values instead of putting the old ones back.
    void show_stored_prefs(DisplayPrefs stored);
    // A request of the page's or a save of its preferences has not answered yet.
    bool holds_unsaved_change() const override;
    void seed();
    void handle_requests();

    // Requests and staging (display_staging.cpp).
    // Writes the operation into the document; a fresh one also raises its one-shot flag. A
    // failure text when the output it names is not connected.
    std::optional<std::string> stage_operation(const Operation& operation, bool fresh);
    void seed_output_values(const mirn::settings_store::hardware::DisplayConfig& config,
                            bool position_and_mirror);
    // The controls show the staged layout while there is one, else the live one.
    void seed_shown_layout();
    void drop_staged();
    // The layout's buttons go: the keyboard, should it be on one, goes to `layout_control_`.
    void hand_keyboard_back();
    void reset_document();
    void stage_layout();
    void answer_unchanged(const TakenOperation<Operation>& request);

    // Apply, Keep and Revert (display_apply.cpp).
    void run_transaction();
    // Starts a turn that only reads the record, unless one is in flight.
    void follow_transaction();
    void start_turn(TransactionAsk ask);
    void take_turn(TransactionTurn turn);
    // A turn carrying Apply, Keep or Revert has not been taken yet: the request waits for it.
    // Turns that only read the record run every second and hold nothing up.
    bool request_turn_in_flight() const {
        return transaction_job_.is_active() && turn_request_failure_.has_value();
    }
    void refresh_countdown();

    // Brightness and preferences (display_preferences.cpp).
    // `asked` when the request at hand is a brightness change: an unread brightness is then
    // changed whatever the value, since no value is known to be set already.
    void apply_brightness(bool asked);
    // Saves the preference `request` changes, and no other: a switch pressed while another
    // change runs shows the person's value in the document before its own request comes, and is
    // saved by that request alone, which its save answers.
    void apply_preferences(const TakenOperation<Operation>& request);
    // Saves `change` at once or, while another program holds the preferences, once the lock is
    // free, answering the request under `key`: a failure runs `undo`, then fails it, said at
    // `place`; a success answers it with `success`. What the save comes to answers the request
    // also when the page has closed by then.
    void save_prefs(const std::string& key, std::string_view place,
                    std::function<void(DisplayPrefs&)> change, DeviceLocalOutcome success,
                    std::function<void()> undo);
    void finish_save(const std::string& key, const std::string& place, DeviceLocalOutcome outcome);

    // Publishes the outcome for the running display operation; dropped when none runs. Either
    // way a failure stays on the page, under the control that asked, until the next success.
    void report_completion(DeviceLocalOutcome outcome);
    void answer(const std::string& key, DeviceLocalOutcome outcome, std::string place);
    void note_outcome(const DeviceLocalOutcome& outcome, std::string place);
    // Says `text` in the transaction card; `answers_press`: the answer to one of its buttons.
    void note_transaction(std::string text, bool answers_press);
    // The card's control that held the keyboard goes: the one built in its place (the card's
    // answer, or Try again in the place of the answer Apply left) takes the keyboard there.
    void keep_keyboard_in_card(std::string_view to);
    // The display operation the status cell shows running, with its key.
    std::optional<std::pair<std::string, Operation>> running_operation() const;
    void reload_live();

    Options options_;
    std::shared_ptr<mirn::os_actions::Dispatcher> dispatcher_;
    JobSlot<BrightnessProbe> probe_job_;
    JobSlot<BrightnessReply> brightness_job_;
    // The displays and their stored layout, read at open and after each change of the snapshot.
    JobSlot<DisplayReading> reading_job_;
    bool displays_read_ = false;
    // The transaction's requests and readings: the device holds its lock for as long as a large
    // document takes to read.
    JobSlot<TransactionTurn> transaction_job_;
    // While the turn in flight carries a request: what the request's failure says before the
    // reason, should the turn's task stop without an answer.
    std::optional<std::string_view> turn_request_failure_;
    // What the page says in place of the displays until they are read.
    std::optional<std::string> reading_notice_;

    std::vector<settings::display::DisplayOutput> outputs_;
    // Why the displays cannot be read or changed here, when the snapshot says so.
    std::optional<std::string> notice_;
    // The last failure, shown on the page under the control that asked (`problem_place_`); the
    // one the page last showed, so that a new one is brought into view (kept by the const view
    // that builds the page).
    std::optional<std::string> problem_;
    std::string problem_place_;
    // The answer said by the control last pressed is that a layout is staged: it goes once
    // nothing is (applied and kept, reverted or discarded), where it would say what is no
    // longer so.
    bool staged_said_ = false;
    mutable std::optional<std::pair<std::string, std::string>> shown_problem_;
    // What came of the transaction card's last press (Keep, Revert now, Discard), or of a change
    // applied from this page that went back by itself at its deadline: said in the card, where
    // the buttons were, until a new layout is staged there.
    std::optional<std::string> transaction_note_;
    // The note answers a press and the page has not shown it yet: it is brought into view once.
    mutable bool transaction_note_new_ = false;
    // The transaction that refused the layout staged now: its card offers Try again while that
    // layout, or one mended from it, stays staged. A refusal seen elsewhere, or one whose layout
    // was discarded, says nothing of a later layout.
    std::optional<std::uint64_t> refused_staged_;
    // Where Apply was pressed, the card's answer in its place, stood at the window's foot when
    // the refusal came: the refusal is said over Try again.
    bool refusal_over_try_again_ = false;
    // The deadline of the change waiting for Keep, by transaction: a backend may drop it from
    // the record as it puts the layout back.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> keep_deadline_;
    // The transaction whose Keep card the page has brought into view once, and the seconds
    // its question said then (what a screen reader is told of it).
    mutable std::optional<std::pair<std::uint64_t, std::uint64_t>> keep_card_shown_;
    std::uint64_t generation_ = 0;
    // The configuration as loaded; `live_config_` adds display defaults for outputs without one.
    mirn::settings_store::hardware::DisplayConfig loaded_config_;
    mirn::settings_store::hardware::DisplayConfig live_config_;
    std::optional<mirn::settings_store::hardware::DisplayConfig> staged_;
    // The position choices the staged layout was made from, by connector: a position is staged
    // as coordinates, and the page shows the choice.
    std::map<std::string, std::string> staged_positions_;
    // The control of the display whose choice last changed the layout (its document key): the
    // keyboard goes back to it when the layout's Apply and Discard, or Keep and Revert, go.
    std::string layout_control_;
    std::optional<mirn::settings_store::hardware::DisplayTransaction> transaction_;
    std::optional<std::pair<std::uint64_t, std::uint8_t>> seen_transaction_;
    std::uint64_t seconds_left_ = 0;

    Clock::time_point last_snapshot_check_;
    Clock::time_point last_sync_;
    std::optional<std::filesystem::file_time_type> snapshot_modified_;
    // The snapshot is a file the page follows (the simulated device's document), and the
    // watch has told of a change not looked at yet.
    bool snapshot_followed_ = false;
    bool snapshot_touched_ = false;

    DisplayPrefs loaded_prefs_;
    DisplayPrefs prefs_;
    // The document keys of the preference controls whose press was refused since the last sync.
    std::vector<std::string> refused_controls_;
    PreferenceSaves<std::expected<void, std::string>> saves_;
    // The request taken while a save waited, answered as unchanged once no save waits, unless a
    // save answered it first.
    std::optional<TakenOperation<Operation>> answer_after_saves_;
    bool seeded_ = false;
    bool needs_seed_ = true;

    bool brightness_in_flight_ = false;
    float previous_brightness_ = 0.0F;
    float requested_brightness_ = 0.0F;
    float probed_brightness_ = 0.5F;
    float brightness_ = 0.5F;
    std::optional<std::string> brightness_failure_;
    bool has_ambient_light_sensor_ = false;
};

// The pane with the cells its row hands it.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::displays
