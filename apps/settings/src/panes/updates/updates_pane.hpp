#pragma once

// The Updates section's pane: the running and staged system images, the rollback image and its
// review, automatic updates, the download schedule and metered policy, the update service's
// history, and device firmware. Every operation the executor hands over ends Succeeded or
// Failed. Nothing here waits on a helper program: the first reading, staging an update, the
// firmware refresh and every change run on workers, whose results the sync takes in order.
// UI thread only.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "operation_state/operation_state.hpp"
#include "os_actions/firmware/firmware.hpp"
#include "panes/kit/job_queue.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/preference_saves.hpp"
#include "panes/updates/backend_choice.hpp"
#include "panes/updates/updates_state.hpp"
#include "payloads/payload.hpp"
#include "preferences/preferences.hpp"
#include "panes/updates/updates_view.hpp"

namespace settings::panes::updates {

// What the check worker sends: the new image, rollback and diagnostics, or the failure.
struct UpdateCheckReading {
    OsImageStatus os_image;
    std::optional<std::string> rollback_label;
    UpdateDiagnostics diagnostics;
};
using UpdateCheckResult = std::expected<UpdateCheckReading, std::string>;
using FirmwareRefreshResult = std::expected<FirmwareLists, std::string>;

class UpdatesPane;
// What a job of the ordered worker hands back: how to apply its result to the pane.
using Step = std::move_only_function<void(UpdatesPane&)>;

class UpdatesPane final : public OperationPane<actions::UpdateOperation> {
  public:
    using Clock = std::function<std::string()>;

    explicit UpdatesPane(std::shared_ptr<BackendChoice> choice = BackendChoice::process_choice(),
                         Clock clock = {});
    ~UpdatesPane() override;

    const UpdatesState& state() const { return state_; }

    std::string_view type_name() const override { return "settings::panes::updates::UpdatesPane"; }
    std::string_view widget_name() const override { return "UpdatesPane"; }
    std::vector<mirn::actions::Resource> resources() const override;

  private:
    struct InitialReading;

    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;
    // A refusal the page says in its notice, in the card of the control pressed, is not said a
    // second time at the top of the page.
    bool say_refusal_in_place(std::string_view resource, std::string_view action,
                              const std::string& refusal) override;

    void start_initial_reading();
    void adopt_initial_reading(InitialReading reading);
    void fail_initial_reading(const std::string& why);
    void receive_check_result();
    void receive_refresh_result();
    void drain_install_events();
    void refresh_document();
    void serve_running_operation();
    void stage_operation(const actions::UpdateOperation& operation);
    void stage_neutral();
    // The eight steps, in order.
    void run_steps();
    void check_for_updates();
    void refresh_firmware_metadata();
    void install_firmware();
    void restart();
    void apply_automatic();
    void apply_schedule();
    void apply_metered();
    void rollback();

    // The pane is already doing this operation's work.
    bool doing(const actions::UpdateOperation& operation) const;
    // Runs `work` on the ordered worker for `operation`; its result is applied at a later sync.
    template <class Work, class Finish>
    void queue(const actions::UpdateOperation& operation, Work work, Finish finish);
    void finish_queued(const actions::UpdateOperation& operation);
    void fail_queued(const actions::UpdateOperation& operation, const std::string& why);
    void report_completion(const actions::UpdateOperation& operation, bool succeeded,
                           std::string_view message);
    void persist_prefs();
    // The channel and the last check another program stored.
    void show_stored_prefs(UpdatePrefs stored);
    // A save of the page's preferences, or an operation it took, has not answered yet.
    bool holds_unsaved_change() const override;
    void reread_firmware_lists();
    // Says a notice placed by its control under that control (the pane base's answer), and
    // withdraws it once the notice goes.
    void answer_by_control();

    std::shared_ptr<BackendChoice> choice_;
    Clock clock_;
    std::optional<UpdateServices> services_;
    UpdatesState state_;
    FirmwareListHeights firmware_heights_;
    UpdatePrefs shown_prefs_;
    // The notice the page last showed: a new one is brought into view once.
    mutable std::optional<std::string> shown_notice_;
    // The failure the pane last answered while its notice said why.
    std::optional<std::string> failure_in_notice_;
    // The preferences as the pane last saved them: a save writes what changed since.
    UpdatePrefs saved_prefs_;
    // A check or refresh whose task stopped answers none.
    JobSlot<std::optional<UpdateCheckResult>> check_job_;
    JobSlot<std::optional<FirmwareRefreshResult>> refresh_job_;
    std::unique_ptr<InstallEvents> install_stream_;
    // Operations whose work the ordered worker holds.
    std::vector<actions::UpdateOperation> queued_;
    bool document_needs_refresh_ = true;
    PreferenceSaves<std::expected<Preferences, std::string>> saves_;
    JobQueue<Step> worker_;
};

// The pane as the application shows it, with the cells it is handed.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::updates
