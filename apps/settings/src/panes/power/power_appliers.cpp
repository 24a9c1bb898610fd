// The four appliers: each compares its keys of the control document with what is applied and
// carries out the difference, when the operation it stands for may act now.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "log/log.hpp"
#include "panes/power/power_outcomes.hpp"
#include "panes/power/power_pane.hpp"
#include "power_labels/power_labels.hpp"
#include "preferences/control_doc.hpp"

namespace settings::panes::power {
namespace {

namespace pw = actions::power;
using mirn::collab::ObjId;
using mirn::os_actions::power::PowerProfile;

// "80%": digits then one "%"; none for any other text.
std::optional<std::uint32_t> cap_percent(std::string_view text) {
    // Example: "80%" gives 80; "80", "%", " 80%", "+80%", "80%%" and a value too large for uint32
    // such as "99999999999%" all give none.
    if (!text.ends_with('%')) return std::nullopt;
    text.remove_suffix(1);
    // Requiring a leading digit rejects signs and spaces before from_chars runs; the end check
    // then rejects any trailing text.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint32_t percent = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), percent);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return percent;
}

bool offers(const std::vector<PowerProfile>& available, PowerProfile profile) {
    return std::ranges::find(available, profile) != available.end();
}

}  // namespace

// Applies the document's profile key through a background device change. It does nothing when the
// key is absent or unrecognised, when it names the profile already known to be current, or while
// any device change is pending. Refused or unoffered profiles put the key back; an offered one is
// set by a job whose DeviceChange result finish_device_change handles.
void PowerPane::apply_profile() {
    const std::optional<std::string> text = doc_text(document(), ObjId::root(), power_key::kProfile);
    if (!text) return;
    const std::optional<PowerProfile> profile = power_profile_from_label(*text);
    ProfileReading& profiles = reading_->profiles;
    // change_key_ allows one device change at a time, shared with the charge limit; an edit that
    // arrives meanwhile is left in the document untouched.
    if (!profile || (profiles.current_known && *profile == profiles.current) || change_key_) {
        return;
    }
    const actions::PowerOperation operation = pw::SetProfile{*text};
    if (!may_apply(operation)) {
        restore_key(power_key::kProfile);
        return;
    }
    // A profile the service does not list is refused here rather than sent, with the key restored,
    // a notice shown and the operation answered as failed.
    if (!offers(profiles.available, *profile)) {
        restore_key(power_key::kProfile);
        profile_notice_ = fmt::format(fmt::runtime(power_text::kProfileUnsupportedNotice), *text);
        state_changed();
        report_completion(operation, DeviceLocalOutcome::failure(power_text::kProfileUnsupported));
        return;
    }
    const std::string key = key_of(operation);
    const bool started =
        change_job_.spawn([dispatcher = dispatcher_, operation, key, chosen = *profile](
                              JobTicket<DeviceChange> ticket, std::stop_token) {
            DeviceChange change{operation, key, std::nullopt, std::nullopt};
            if (auto set = dispatcher->set_power_profile(chosen); !set) {
                change.error = set.error().message;
            }
            std::move(ticket).publish(std::move(change));
        });
    // If spawn refuses, change_key_ stays empty and nothing is marked pending.
    if (!started) return;
    // Marks the change as pending until finish_device_change clears it, which also blocks further
    // profile and charge-limit applies.
    change_key_ = key;
    // A new change: what refused the last one is no longer news.
    if (profile_refusal_) {
        profile_refusal_.reset();
        state_changed();
    }
}

// Sets the battery charge limit from the document's key when it names a supported percentage
// different from the current one. Example: with supported {80, 100} and current 100, "80%" starts
// a change, while "90%", "100%" or "80" are ignored. Unlike the profile path, a rejected value
// here neither restores the key nor reports anything.
void PowerPane::apply_charge_limit() {
    const auto& capability = reading_->capability;
    if (!capability || change_key_) return;
    const std::optional<std::string> text =
        doc_text(document(), ObjId::root(), power_key::kChargeLimit);
    if (!text) return;
    const std::optional<std::uint32_t> percent = cap_percent(*text);
    if (!percent || *percent == capability->current) return;
    const auto& supported = capability->supported_percentages;
    if (std::ranges::find(supported, *percent) == supported.end()) return;
    const actions::PowerOperation operation = pw::SetChargeLimit{*percent};
    if (!may_apply(operation)) return;
    const std::string key = key_of(operation);
    const bool started =
        change_job_.spawn([set = options_.sources.set_charge_limit, operation, key,
                           chosen = *percent](JobTicket<DeviceChange> ticket, std::stop_token) {
            DeviceChange change{operation, key, std::nullopt, std::nullopt};
            auto confirmed = set(chosen);
            if (confirmed) {
                change.capability = std::move(*confirmed);
            } else {
                change.error = std::move(confirmed.error());
            }
            std::move(ticket).publish(std::move(change));
        });
    if (started) change_key_ = key;
}

// Runs with the DeviceChange a job published. change_key_ is cleared first, so a new change may
// start. In this file only SetProfile and SetChargeLimit jobs are spawned, so anything that is not
// a profile change is read as a charge limit.
void PowerPane::finish_device_change(DeviceChange change) {
    change_key_.reset();
    state_changed();
    if (const auto* set = std::get_if<pw::SetProfile>(&change.operation)) {
        if (change.error) {
            restore_key(power_key::kProfile);
            const std::string message =
                fmt::format(fmt::runtime(power_text::kProfileFailed), *change.error);
            mirn::log::warn("power pane dispatch failed",
                            {{mirn::log::field::kOp, "set_power_profile"},
                             {mirn::log::field::kProfile, set->profile},
                             {mirn::log::field::kError, *change.error}});
            profile_notice_ = message;
            inbox_.answer(change.key, DeviceLocalOutcome::failure(message));
            return;
        }
        // The label was parsed before the job started, so on success the known current profile
        // becomes the one just set.
        if (auto chosen = power_profile_from_label(set->profile)) {
            reading_->profiles.current = *chosen;
            reading_->profiles.current_known = true;
        }
        const std::string message = power_success_text(change.operation);
        profile_notice_ = message;
        inbox_.answer(change.key, DeviceLocalOutcome::success(message));
        return;
    }
    const auto& cap = std::get<pw::SetChargeLimit>(change.operation);
    // A failed cap leaves the key as it is, unlike a failed profile, and only the notice and the
    // answer report it.
    if (change.error) {
        const std::string message =
            fmt::format(fmt::runtime(power_text::kCapFailed), *change.error);
        mirn::log::warn("battery cap failed", {{mirn::log::field::kOp, "set_charge_limit"},
                                               {mirn::log::field::kRequested, cap.percent},
                                               {mirn::log::field::kError, *change.error}});
        charge_notice_ = message;
        inbox_.answer(change.key, DeviceLocalOutcome::failure(message));
        return;
    }
    // The confirmed capability replaces the reading, so the supported list and current limit shown
    // are the service's, while the battery's limit takes the requested percent.
    reading_->capability = std::move(change.capability);
    reading_->battery.charge_limit = cap.percent;
    charge_notice_ = fmt::format(fmt::runtime(power_text::kCapConfirmedNotice), cap.percent);
    inbox_.answer(change.key, DeviceLocalOutcome::success(power_success_text(change.operation)));
}

// Applies one preference optimistically. applied_ takes the new value at once and saving_key_
// marks the save, then saves_ runs the store write. The completion either keeps the value or rolls
// it back, and then answers the operation.
template <class Field>
void PowerPane::change_preference(std::string_view key, Field PowerPrefs::*field, Field value,
                                  const actions::PowerOperation& operation) {
    // Does nothing when the value is already applied or the operation may not act now; unlike the
    // profile path, a refusal here does not restore the key.
    if (applied_.*field == value || !may_apply(operation)) return;
    // Shown at once; while another program holds the preferences the save lands later, and the
    // operation is answered then.
    const Field before = applied_.*field;
    applied_.*field = value;
    saving_key_ = key_of(operation);
    state_changed();
    saves_.run(
        [save = options_.save, field, value] {
            // The save callback changes only this one field of the stored preferences, so the
            // other fields keep their stored values rather than being taken from applied_.
            return save([&](PowerPrefs& stored) { stored.*field = value; });
        },
        [this, key = std::string(key), field, before, value,
         operation](std::expected<PowerPrefs, std::string> saved) {
            // The marker is cleared only if it still names this operation, so a save started in
            // the meantime keeps its own marker.
            if (saving_key_ == key_of(operation)) saving_key_.reset();
            if (auto stored = adopt_saved(std::move(saved)); !stored) {
                // Nothing was stored, so nothing may look applied: the key and the page go
                // back to what they were.
                if (applied_.*field == value) applied_.*field = before;
                restore_key(key);
                state_changed();
                report_completion(operation, DeviceLocalOutcome::failure(stored.error()));
                return;
            }
            state_changed();
            report_completion(operation,
                              DeviceLocalOutcome::success(power_success_text(operation)));
        });
}

void PowerPane::apply_idle() {
    const mirn::collab::Document& doc = document();
    // doc_bool is three-way: absent skips the switch, kDocTrue enables it, and any other present
    // value disables it.
    const std::uint8_t auto_suspend = doc_bool(doc, ObjId::root(), power_key::kAutoSuspend);
    if (auto_suspend != kDocAbsent) {
        const bool enabled = auto_suspend == kDocTrue;
        change_preference(power_key::kAutoSuspend, &PowerPrefs::auto_suspend, enabled,
                          pw::SetAutoSuspend{enabled});
    }
    // Labels that idle_minutes_from_label does not recognise are skipped silently, without
    // restoring the key or answering.
    auto idle = [&](std::string_view key, std::uint32_t PowerPrefs::*field, auto make) {
        const std::optional<std::string> label = doc_text(doc, ObjId::root(), key);
        if (!label) return;
        if (auto minutes = idle_minutes_from_label(*label)) {
            change_preference(key, field, *minutes, actions::PowerOperation(make(*label)));
        }
    };
    idle(power_key::kBlank, &PowerPrefs::blank_minutes,
         [](const std::string& label) { return pw::SetBlankTimeout{label}; });
    idle(power_key::kLock, &PowerPrefs::lock_minutes,
         [](const std::string& label) { return pw::SetLockTimeout{label}; });
    // Each suspend profile word has its own document key and preference field, and its operation
    // carries the word so the right delay is set.
    for (std::string_view word : suspend_profile_words()) {
        const std::string_view key = suspend_timeout_key(word);
        const std::optional<std::string> label = doc_text(doc, ObjId::root(), key);
        if (!label) continue;
        if (auto minutes = suspend_minutes_from_label(*label)) {
            change_preference(
                key, suspend_minutes_field(word), *minutes,
                actions::PowerOperation(pw::SetSuspendTimeout{std::string(word), *label}));
        }
    }
}

// The lid, power-key and critical-battery actions share one path: the label must map through
// power_action_index, or the key is skipped.
void PowerPane::apply_actions() {
    const mirn::collab::Document& doc = document();
    auto action = [&](std::string_view key, PowerAction PowerPrefs::*field, auto make) {
        const std::optional<std::string> label = doc_text(doc, ObjId::root(), key);
        if (!label) return;
        if (auto chosen = power_action_index(*label)) {
            change_preference(key, field, *chosen, actions::PowerOperation(make(*label)));
        }
    };
    action(power_key::kLid, &PowerPrefs::lid_close_action,
           [](const std::string& label) { return pw::SetLidAction{label}; });
    action(power_key::kPowerKey, &PowerPrefs::power_key_action,
           [](const std::string& label) { return pw::SetPowerKeyAction{label}; });
    action(power_key::kCritical, &PowerPrefs::critical_action,
           [](const std::string& label) { return pw::SetCriticalAction{label}; });
}

}  // namespace settings::panes::power
