#pragma once

// The Power section's pane: the battery with its history and charge cap, the power profile, the
// idle timeouts and the lid, power-key and critical-battery actions. Its controls change
// nothing themselves: each is bound to an action of the Power resource, whose operation the
// executor hands back here. The pane writes the request into its control document, and four
// appliers compare the document with what is applied and carry out the difference: the profile
// through the dispatcher, the cap through the battery layer (both on workers), the timeouts and
// actions as preferences. Every request taken is answered. UI thread only.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "operation_state/operation_state.hpp"
#include "os_actions/dispatcher.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/preference_saves.hpp"
#include "panes/kit/reading_schedule.hpp"
#include "panes/power/power_sources.hpp"
#include "payloads/payload.hpp"
#include "preferences/device_prefs.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::power {

// Control-document keys.
namespace power_key {
inline constexpr std::string_view kProfile = "power.profile";
inline constexpr std::string_view kAutoSuspend = "power.auto_suspend";
inline constexpr std::string_view kSuspend = "power.suspend";
inline constexpr std::string_view kBlank = "power.blank";
inline constexpr std::string_view kLock = "power.lock";
inline constexpr std::string_view kSaverSuspend = "power.profile_idle.saver";
inline constexpr std::string_view kBalancedSuspend = "power.profile_idle.balanced";
inline constexpr std::string_view kPerformanceSuspend = "power.profile_idle.performance";
inline constexpr std::string_view kLid = "power.lid";
inline constexpr std::string_view kPowerKey = "power.power_key";
inline constexpr std::string_view kCritical = "power.critical";
inline constexpr std::string_view kChargeLimit = "power.charge_limit";
}  // namespace power_key

// The key of a suspend timeout by its profile word: "default" the automatic suspend's, "saver"
// and "balanced" theirs, any other word Performance's.
std::string_view suspend_timeout_key(std::string_view word);

// How preferences are saved; the pane's tests stand in for it. It runs on the interface thread
// or, while another program holds the preferences, on the settings store's writer.
// It changes the stored section under the document's lock, writing only the members the change
// sets, and answers the section as stored afterwards.
using PowerPrefsChange = std::function<void(PowerPrefs&)>;
using PowerPrefsSaver =
    std::function<std::expected<PowerPrefs, std::string>(const PowerPrefsChange&)>;

class PowerPane final : public OperationPane<actions::PowerOperation> {
  public:
    struct Options {
        PowerSources sources = live_power_sources();
        // The injected dispatcher; none gives the device's own.
        std::shared_ptr<mirn::os_actions::Dispatcher> dispatcher;
        PowerPrefsSaver save;
    };

    // Starts reading the device at once; the preferences are read here.
    explicit PowerPane(Options options);
    PowerPane() : PowerPane(Options{}) {}
    ~PowerPane() override;

    std::string_view type_name() const override { return "settings::panes::power::PowerPane"; }
    std::string_view widget_name() const override { return "PowerPane"; }
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    std::optional<mirn::actions::ActionContext> action_context() override;

    // What the page shows; read by the view and by tests.
    const std::optional<PowerReading>& reading() const { return reading_; }
    const PowerPrefs& applied() const { return applied_; }
    const std::optional<std::string>& profile_notice() const { return profile_notice_; }
    const std::optional<std::string>& charge_notice() const { return charge_notice_; }

  private:
    // A device change in flight on the worker: the profile or the cap.
    struct DeviceChange {
        actions::PowerOperation operation;
        std::string key;
        std::optional<std::string> error;
        std::optional<mirn::os_actions::battery::ChargeCapability> capability;
    };

    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;
    // A refused profile change is said in the profile card, under the profile, where it stays
    // when the service went silent meanwhile and the list gave way to a line saying so: said at
    // the page's foot instead, it would scroll the page there with nothing pressed.
    bool say_refusal_in_place(std::string_view resource, std::string_view action,
                              const std::string& refusal) override;

    // Reads the device on the reading job; the page follows when it answers.
    void start_reading();
    void seed_document();
    void write_operation(const actions::PowerOperation& operation);
    void run_appliers();
    void reset_document();
    // A taken request that no applier answered changed nothing, or was never possible here.
    void answer_unchanged(const TakenOperation<actions::PowerOperation>& request);

    void apply_profile();
    void apply_charge_limit();
    void apply_idle();
    void apply_actions();
    void finish_device_change(DeviceChange change);

    // Whether the operation may act now: always without the status cell, else only while the
    // cell shows exactly that operation running.
    bool may_apply(const actions::PowerOperation& operation) const;
    void report_completion(const actions::PowerOperation& operation, DeviceLocalOutcome outcome);
    // Takes the section as a save stored it; a failure is logged and answered as the text the
    // operation fails with.
    std::expected<void, std::string> adopt_saved(std::expected<PowerPrefs, std::string> saved);
    // Sets one preference, saves, and answers once saved; a failed save restores the value and
    // the key.
    template <class Field>
    void change_preference(std::string_view key, Field PowerPrefs::*field, Field value,
                           const actions::PowerOperation& operation);
    static std::string key_of(const actions::PowerOperation& operation);
    // What another program stored in the power section.
    void show_followed(PowerPrefs stored);
    // A change of the device or of a preference of the page's has not answered yet.
    bool holds_unsaved_change() const override;
    // A profile is chosen through power-profiles-daemon: until it answers, the list says so.
    std::optional<std::string> waiting_words(std::string_view resource,
                                             std::string_view action) const override;
    void restore_key(std::string_view key);

    Options options_;
    std::shared_ptr<mirn::os_actions::Dispatcher> dispatcher_;
    JobSlot<PowerReading> reading_job_;
    // The battery and the profile are read again whenever UPower or the power-profiles service
    // announces a change, or starts or stops.
    ReadingSchedule schedule_;
    JobSlot<DeviceChange> change_job_;
    std::optional<std::string> change_key_;
    // The operation whose preference save waits for another program's lock, answered once it
    // has run.
    std::optional<std::string> saving_key_;
    PreferenceSaves<std::expected<PowerPrefs, std::string>> saves_;

    std::optional<PowerReading> reading_;
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> hold_heights_ =
        std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> device_heights_ =
        std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    // The power section as loaded; the values the document last reflected.
    PowerPrefs applied_;
    std::optional<std::string> profile_notice_;
    // Why the person's last profile change was refused; until the next one. A reading of the
    // service leaves it.
    std::optional<std::string> profile_refusal_;
    std::optional<std::string> charge_notice_;
    bool seeded_ = false;
    bool changed_ = false;
};

// The pane with the cells its row hands it.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::power
