/*
 * Runs the Power page on the UI thread. It reads the device on a worker job and mirrors the stored
 * preferences and that reading into a control document. It also answers each operation the
 * executor passes in. Each frame, sync_state delivers finished saves, adopts a new reading and
 * schedules the next one, then finishes device changes. After that it writes a taken request into
 * the document and runs the four appliers, which act on any difference from what is applied. A
 * request none of them took up is answered from the applied state. The document is seeded only
 * once a reading exists, because restore_key reads it.
 */
#include "panes/power/power_pane.hpp"

#include <fmt/format.h>

#include <utility>

#include "log/log.hpp"
#include "panes/kit/dispatcher_handle.hpp"
#include "panes/power/power_announcements.hpp"
#include "panes/power/power_outcomes.hpp"
#include "panes/power/power_view.hpp"
#include "payloads/command_of.hpp"
#include "payloads/operation_key.hpp"
#include "power_labels/power_labels.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/preferences.hpp"
#include "resources/resource_tree.hpp"
#include "sidebar/section.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::power {
namespace {

namespace pw = actions::power;
using mirn::collab::ObjId;

// The action of the section the profile list is bound to.
constexpr std::string_view kProfileAction = "profile";

// Gives the "80%" form used for the charge-limit key, so restore_key and write_operation write the
// same text.
std::string cap_text(std::uint32_t percent) { return fmt::format("{}%", percent); }

// The default saver: the change touches only the power section, and the answer is that section as
// stored or the store's error text.
std::expected<PowerPrefs, std::string> change_power_prefs(const PowerPrefsChange& change) {
    auto stored = change_preferences([&](Preferences& prefs) { change(prefs.power); });
    if (!stored) return std::unexpected(std::move(stored.error()));
    return stored->power;
}

}  // namespace

// Like suspend_minutes_field, an unrecognised word falls to the Performance key, so a key and its
// minutes field always pair up.
std::string_view suspend_timeout_key(std::string_view word) {
    if (word == "default") return power_key::kSuspend;
    if (word == "saver") return power_key::kSaverSuspend;
    if (word == "balanced") return power_key::kBalancedSuspend;
    return power_key::kPerformanceSuspend;
}

// The key under which the inbox, change_key_ and saving_key_ know an operation. An operation
// without a key gets the empty string.
std::string PowerPane::key_of(const actions::PowerOperation& operation) {
    return actions::operation_key(actions::command_of<actions::PowerOperation>(), operation)
        .value_or(std::string());
}

// dispatcher_ and schedule_ read options_ after it is moved in, which works because options_ is
// declared before them.
PowerPane::PowerPane(Options options)
    : options_(std::move(options)),
      dispatcher_(default_dispatcher(options_.dispatcher)),
      schedule_(options_.sources.services, std::nullopt, power_announcement) {
    // Tests inject a saver; without one, saves go through the real preferences store.
    if (!options_.save) options_.save = change_power_prefs;
    // Preferences are loaded synchronously here, while the device reading arrives later from the
    // job.
    applied_ = load_preferences().power;
    // Each change to the preferences file reloads the power section and hands it to show_followed.
    follow_files(
        preferences_file(), [] { return load_preferences().power; },
        [this](PowerPrefs stored) { show_followed(std::move(stored)); });
    start_reading();
    // The page waits until the first reading; sync_state recomputes this flag every frame.
    set_waiting(true);
}

void PowerPane::show_followed(PowerPrefs stored) {
    // An identical section, such as one this pane has just stored, leaves the document and the
    // page untouched.
    if (stored == applied_) return;
    applied_ = std::move(stored);
    // Before seeding there is no reading for restore_key to use, so the document waits for
    // seed_document.
    if (seeded_) reset_document();
    state_changed();
}

std::optional<std::string> PowerPane::waiting_words(std::string_view,
                                                   std::string_view action) const {
    // Only the profile list says it is waiting, and only while a device change holds change_key_.
    if (action != "profile" || !change_key_) return std::nullopt;
    return std::string(power_text::kWaitingForProfiles);
}

bool PowerPane::holds_unsaved_change() const {
    // Any of three things counts as unsaved: a device change in flight, a save waiting for another
    // program's lock, or a save not yet delivered.
    return change_key_.has_value() || saving_key_.has_value() || saves_.pending();
}

void PowerPane::start_reading() {
    // The worker gets its own copy of the sources, and its result is picked up by
    // reading_job_.poll in sync_state.
    const bool started = reading_job_.spawn(
        [sources = options_.sources](JobTicket<PowerReading> ticket, std::stop_token) {
            std::move(ticket).publish(read_power(sources));
        });
    // The schedule is told only of a job that actually started.
    if (started) schedule_.started();
}

PowerPane::~PowerPane() = default;

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    // Default options: the live sources, the device's dispatcher and change_power_prefs.
    auto pane = std::make_unique<PowerPane>();
    pane->with_operation_cells(inputs);
    return pane;
}

mirn::toolkit::EventFlow PowerPane::handle_event(const mirn::toolkit::Event& event,
                                                 mirn::toolkit::EventContext& context) {
    const mirn::toolkit::EventFlow flow = Pane::handle_event(event, context);
    // Any event a child consumed marks the page changed until action_context next reads it.
    if (flow == mirn::toolkit::EventFlow::Consumed) changed_ = true;
    return flow;
}

std::optional<mirn::actions::ActionContext> PowerPane::action_context() {
    const bool pending = child() != nullptr && child()->needs_commit();
    // std::exchange reads and clears the flag in one step, so a consumed event is reported once.
    // An uncommitted edit in the child is reported every time.
    const bool changed = std::exchange(changed_, false) || pending;
    // A Power section without a stored preference gives empty id, title and summary.
    const SectionPreference page = section_preference(Section::Power).value_or(SectionPreference{});
    return actions::preference_pane_context(changed, page.id, page.title, page.summary);
}

void PowerPane::sync_state(mirn::toolkit::SyncContext& context) {
    // Delivered saves update applied_ before the appliers compare against it.
    saves_.deliver();
    if (auto reading = reading_job_.poll()) {
        // A reading that brings what is shown already leaves the page as it is: rebuilt, it
        // would drop an open list and a held press while the battery talks.
        if (!reading_ || !(*reading == *reading_) || profile_notice_ != reading->profiles.notice) {
            profile_notice_ = reading->profiles.notice;
            reading_ = std::move(*reading);
            state_changed();
        }
    }
    // A new reading starts when the schedule says one is due and none is running; wake_at makes
    // sure a later frame checks again.
    if (schedule_.due(context.now(), reading_job_.is_active())) start_reading();
    wake_at(schedule_.wake_at());
    // A finished profile or cap change is settled before a new request is weighed.
    if (auto change = change_job_.poll()) finish_device_change(std::move(*change));
    inbox_.collect();
    set_waiting(!reading_ || change_key_.has_value() || saves_.pending());
    // Nothing can be compared before the device has been read; a request waits in the inbox.
    if (!reading_) return;

    // Seeded once, on the first frame that has a reading.
    if (!seeded_) seed_document();
    if (auto request = inbox_.next()) {
        // A request is weighed against the section as stored now: another program may have
        // changed it since this pane read it.
        applied_ = load_preferences().power;
        // Resetting first leaves the request as the only difference the appliers can find.
        reset_document();
        write_operation(request->operation);
        run_appliers();
        // If the request is still running and no applier took it as a device change or a save,
        // nothing was done for it. For example, a blank timeout equal to the stored one is
        // answered here with "Screen blank timeout saved."
        if (inbox_.running(request->key) && change_key_ != request->key &&
            saving_key_ != request->key) {
            answer_unchanged(*request);
        }
    } else if (!inbox_.status_attached() ||
               std::holds_alternative<operation_status::Running>(inbox_.status().get())) {
        // Without a status cell, or while an operation runs, the appliers keep acting on the
        // document.
        run_appliers();
    } else {
        // Any other status puts the document back to the applied values, dropping leftover edits.
        reset_document();
    }
    // reading_ is known to exist here, so only pending work keeps the page waiting.
    set_waiting(change_key_.has_value() || saves_.pending());
}

mirn::toolkit::WidgetBox PowerPane::view() const {
    // Until the device answers once, the page shows only its waiting form.
    if (!reading_) return power_page_waiting();
    return power_page(
        {*reading_, applied_, profile_notice_, profile_refusal_, charge_notice_, document(),
         hold_heights_, device_heights_});
}

bool PowerPane::say_refusal_in_place(std::string_view resource, std::string_view action,
                                     const std::string& refusal) {
    // Returns false for every action except the profile, leaving those refusals to the default
    // place.
    if (action != kProfileAction) return false;
    std::string said = refusal_text(resource, action, refusal);
    // The page is redrawn only when the text changes.
    if (profile_refusal_ != said) {
        profile_refusal_ = std::move(said);
        state_changed();
    }
    return true;
}

void PowerPane::run_appliers() {
    apply_profile();
    apply_charge_limit();
    apply_idle();
    apply_actions();
}

bool PowerPane::may_apply(const actions::PowerOperation& operation) const {
    // Without a status cell, every operation may apply.
    return !inbox_.status_attached() || inbox_.running(key_of(operation));
}

void PowerPane::report_completion(const actions::PowerOperation& operation,
                                  DeviceLocalOutcome outcome) {
    // Answered under the same key the inbox took the operation by.
    inbox_.answer(key_of(operation), std::move(outcome));
}

void PowerPane::answer_unchanged(const TakenOperation<actions::PowerOperation>& request) {
    const ProfileReading& profiles = reading_->profiles;
    // The references point into applied_ and *reading_, so this PowerApplied is valid only for the
    // call below.
    const PowerApplied applied{
        applied_, profiles.current_known ? std::optional(profiles.current) : std::nullopt,
        reading_->capability, reading_->capability_failure};
    inbox_.answer(request.key, unchanged_outcome(request.operation, applied));
}

std::expected<void, std::string> PowerPane::adopt_saved(
    std::expected<PowerPrefs, std::string> saved) {
    // On failure applied_ is left as it was, the error is logged, and it is returned as the
    // operation's failure text.
    if (!saved) {
        mirn::log::warn(
            "failed to persist power prefs",
            {{mirn::log::field::kOp, "power_prefs_save"}, {mirn::log::field::kError, saved.error()}});
        // An error "e" reads "Power preference was not saved: e".
        return std::unexpected(fmt::format(fmt::runtime(power_text::kNotSaved), saved.error()));
    }
    // The page shows the section as stored, another program's changes to it included, once no
    // later save of this pane waits: until then it shows what this pane asked for.
    if (!saves_.pending()) applied_ = *std::move(saved);
    return {};
}

// The control document.

namespace {

void put_text_if_changed(mirn::collab::Document& doc, std::string_view key, std::string_view text) {
    // Comparing first avoids writing an identical value into the document.
    if (doc_text(doc, ObjId::root(), key) == text) return;
    (void)mirn::ui::controls::ControlDocument(doc).key(std::string(key)).write_text(text);
}

void put_bool_if_changed(mirn::collab::Document& doc, std::string_view key, bool value) {
    // The stored boolean is compared in the document's own true and false forms.
    if (doc_bool(doc, ObjId::root(), key) == (value ? kDocTrue : kDocFalse)) return;
    (void)mirn::ui::controls::ControlDocument(doc).key(std::string(key)).write_bool(value);
}

}  // namespace

void PowerPane::restore_key(std::string_view key) {
    mirn::collab::Document& doc = document();
    const PowerPrefs& p = applied_;
    // Each of the twelve keys reset_document passes has a branch. Any other key writes nothing.
    if (key == power_key::kProfile) {
        // No profile is shown as chosen while the service has not said which one is.
        const ProfileReading& profiles = reading_->profiles;
        // An unknown current profile is written as the empty text.
        put_text_if_changed(doc, key,
                            profiles.current_known ? power_profile_label(profiles.current) : "");
    } else if (key == power_key::kAutoSuspend) {
        put_bool_if_changed(doc, key, p.auto_suspend);
    } else if (key == power_key::kSuspend) {
        put_text_if_changed(doc, key, suspend_timeout_label(p.suspend_minutes));
    } else if (key == power_key::kBlank) {
        put_text_if_changed(doc, key, blank_timeout_label(p.blank_minutes));
    } else if (key == power_key::kLock) {
        put_text_if_changed(doc, key, lock_timeout_label(p.lock_minutes));
    } else if (key == power_key::kSaverSuspend) {
        put_text_if_changed(doc, key, suspend_timeout_label(p.saver_suspend_minutes));
    } else if (key == power_key::kBalancedSuspend) {
        put_text_if_changed(doc, key, suspend_timeout_label(p.balanced_suspend_minutes));
    } else if (key == power_key::kPerformanceSuspend) {
        put_text_if_changed(doc, key, suspend_timeout_label(p.performance_suspend_minutes));
    } else if (key == power_key::kLid) {
        put_text_if_changed(doc, key, power_action_label(p.lid_close_action));
    } else if (key == power_key::kPowerKey) {
        put_text_if_changed(doc, key, power_action_label(p.power_key_action));
    } else if (key == power_key::kCritical) {
        put_text_if_changed(doc, key, power_action_label(p.critical_action));
    } else if (key == power_key::kChargeLimit && reading_->capability) {
        put_text_if_changed(doc, key, cap_text(reading_->capability->current));
    }
}

void PowerPane::reset_document() {
    // The same twelve keys restore_key handles.
    for (std::string_view key :
         {power_key::kProfile, power_key::kAutoSuspend, power_key::kSuspend, power_key::kBlank,
          power_key::kLock, power_key::kSaverSuspend, power_key::kBalancedSuspend,
          power_key::kPerformanceSuspend, power_key::kLid, power_key::kPowerKey, power_key::kCritical,
          power_key::kChargeLimit}) {
        restore_key(key);
    }
}

void PowerPane::seed_document() {
    // seeded_ is set only after the first reset, so show_followed leaves the document alone until
    // then.
    reset_document();
    seeded_ = true;
}

void PowerPane::write_operation(const actions::PowerOperation& operation) {
    mirn::ui::controls::ControlDocument doc(document());
    // Unlike restore_key, these writes do not compare first, so the request's value is written
    // even when it matches.
    auto text = [&](std::string_view key, std::string_view value) {
        (void)doc.key(std::string(key)).write_text(value);
    };
    std::visit(
        [&]<class Op>(const Op& op) {
            if constexpr (std::is_same_v<Op, pw::SetChargeLimit>) {
                text(power_key::kChargeLimit, cap_text(op.percent));
            } else if constexpr (std::is_same_v<Op, pw::SetProfile>) {
                text(power_key::kProfile, op.profile);
            } else if constexpr (std::is_same_v<Op, pw::SetAutoSuspend>) {
                (void)doc.key(std::string(power_key::kAutoSuspend)).write_bool(op.enabled);
            } else if constexpr (std::is_same_v<Op, pw::SetBlankTimeout>) {
                text(power_key::kBlank, op.label);
            } else if constexpr (std::is_same_v<Op, pw::SetLockTimeout>) {
                text(power_key::kLock, op.label);
            } else if constexpr (std::is_same_v<Op, pw::SetSuspendTimeout>) {
                // The key is chosen by profile word. An unrecognised word writes the Performance
                // key.
                text(suspend_timeout_key(op.profile), op.label);
            } else if constexpr (std::is_same_v<Op, pw::SetLidAction>) {
                text(power_key::kLid, op.action);
            } else if constexpr (std::is_same_v<Op, pw::SetPowerKeyAction>) {
                text(power_key::kPowerKey, op.action);
            } else {
                text(power_key::kCritical, op.action);
            }
        },
        operation);
}

}  // namespace settings::panes::power
