// Brightness through the worker, and the four display preferences saved in the preferences
// document.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/display_labels.hpp"
#include "log/log.hpp"
#include "operation_state/late_outcome.hpp"
#include "panes/kit/control_saves.hpp"
#include "panes/displays/display_answer_place.hpp"
#include "panes/displays/display_doc.hpp"
#include "panes/displays/display_pane.hpp"
#include "panes/displays/display_texts.hpp"
#include "settings_store/saves_wait.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::displays {
namespace {

namespace labels = settings::display;
namespace text = display_text;

// Tolerance for calling a requested brightness unchanged. With the level at 0.5, a request of
// 0.5004 starts no job, while 0.502 is sent to the worker.
constexpr float kBrightnessStep = 0.001F;

// Wraps the document in a ControlDocument for a single lookup. The string_view is turned into a
// std::string because key() is called with one.
mirn::ui::controls::DocumentKey key_of(mirn::collab::Document& doc, std::string_view key) {
    return mirn::ui::controls::ControlDocument(doc).key(std::string(key));
}

// Rounds a 0–1 fraction to a whole percent for outcome texts. For example, 0.456 becomes 45.6 and
// then "46"; lround rounds halves away from zero.
std::string percent_text(float fraction) {
    return std::to_string(std::lround(static_cast<double>(fraction) * 100.0));
}

}  // namespace

// Does nothing until the brightness job has published a reply. A reply is used only while a
// request is marked in flight. A float reply becomes the current level. A string reply is an
// error: the level from before the request goes back into both brightness_ and the document, so
// the slider leaves the refused value.
void DisplaysPane::take_brightness_reply() {
    auto reply = brightness_job_.poll();
    if (!reply) return;
    // Reading and clearing the flag in one step lets apply_brightness start the next request, even
    // when this reply is then ignored.
    const bool was_in_flight = std::exchange(brightness_in_flight_, false);
    if (!was_in_flight) return;
    // The reply holds either the level the worker reports (a float) or an error text (a string).
    if (const float* fraction = std::get_if<float>(&*reply)) {
        brightness_ = *fraction;
        // The device took the level, so the page knows it now and offers the slider.
        if (std::exchange(brightness_failure_, std::nullopt)) state_changed();
        report_completion(DeviceLocalOutcome::success(
            fmt::format(fmt::runtime(text::kBrightnessSet), percent_text(*fraction))));
        return;
    }
    const std::string& error = std::get<std::string>(*reply);
    // previous_brightness_ was saved when the job started, so this puts back exactly what was
    // shown before the request.
    brightness_ = previous_brightness_;
    put_number(document(), display_key::kBrightness, previous_brightness_);
    report_completion(DeviceLocalOutcome::failure(std::string(text::kBrightnessFailed) + error));
    mirn::log::warn("display worker dispatch failed",
                    {{mirn::log::field::kOp, "set_brightness"},
                     {mirn::log::field::kError, error},
                     {mirn::log::field::kRequested, static_cast<double>(requested_brightness_)}});
}

// Sends the document's brightness to the worker when it is a finite number and no request is in
// flight. Non-finite or missing values are ignored. While a failure is recorded, only a request
// made with asked set is sent.
void DisplaysPane::apply_brightness(bool asked) {
    const auto value = key_of(document(), display_key::kBrightness).read_number();
    if (!value || !std::isfinite(*value) || brightness_in_flight_) return;
    const auto requested = static_cast<float>(*value);
    // If a failure is recorded, the level last known is not trusted, so any asked request goes
    // through, even an equal one. Otherwise a request goes through only if it moves the level by
    // more than kBrightnessStep.
    if (brightness_failure_ ? !asked : std::abs(requested - brightness_) <= kBrightnessStep) {
        return;
    }
    // Out-of-range input is clamped before being scaled to percent: 1.2 becomes 100 and -0.3
    // becomes 0. The request always sends 100 as its maximum.
    const float percent = std::clamp(requested, 0.0F, 1.0F) * 100.0F;
    // When start_brightness is off, spawn is never called because of the short-circuit, and the
    // code takes the not-started path. The job lambda captures only copies, not this.
    const bool started =
        options_.workers.start_brightness &&
        brightness_job_.spawn([dispatcher = dispatcher_, request = BrightnessRequest{percent, 100.0F}](
                                  JobTicket<BrightnessReply> ticket, std::stop_token) {
            std::move(ticket).publish(change_brightness(*dispatcher, request));
        });
    // Puts the current level back into the document so the control does not show a value that was
    // never sent.
    if (!started) {
        put_number(document(), display_key::kBrightness, brightness_);
        report_completion(DeviceLocalOutcome::failure(text::kWorkerGone));
        return;
    }
    // These are set only after a successful spawn. take_brightness_reply relies on them to restore
    // the level and to log what was asked.
    previous_brightness_ = brightness_;
    brightness_in_flight_ = true;
    requested_brightness_ = requested;
}

// Saves one preference change. It takes the request key, the control's document key (empty when
// there is none), the change applied to DisplayPrefs by options_.save, the success outcome, and an
// undo for a failed save. The run step captures only copies, so it reports through the LateOutcome
// even if the page is gone. The completion step on this logs, undoes, and answers through
// finish_save.
void DisplaysPane::save_prefs(const std::string& key, std::string_view place,
                              std::function<void(DisplayPrefs&)> change, DeviceLocalOutcome success,
                              std::function<void()> undo) {
    // The save outlives the page when the person leaves before it is done: what it comes to then
    // answers the request, worded here, where the control's label is known.
    LateOutcome late;
    leave_outcome(key, late);
    // This is the generic refusal wording. It is replaced by control-specific wording only when a
    // child page exists and has a label for place.
    std::string refused_as(text::kPrefsNotSaved);
    const std::optional<std::string> label =
        place.empty() || child() == nullptr ? std::nullopt : control_label(*child(), place);
    if (label) refused_as = control_not_saved(*label, "");
    auto run = [save = options_.save, change = std::move(change), late, success, refused_as] {
        std::expected<void, std::string> saved = save(change);
        late.give(saved ? success : DeviceLocalOutcome::failure(refused_as + saved.error()));
        return saved;
    };
    // saves_.run may fill this in. When it does, the ticket is published through
    // set_operation_save below, and the completion step clears it again.
    std::optional<mirn::settings_store::DeferredSaveTicket> deferred;
    saves_.run(
        std::move(run),
        [this, key, control = std::string(place), success = std::move(success),
         undo = std::move(undo)](std::expected<void, std::string> saved) {
            mirn::settings_store::set_operation_save(std::nullopt);
            if (!saved) {
                mirn::log::warn("failed to persist display prefs",
                                {{mirn::log::field::kOp, "display_prefs_save"},
                                 {mirn::log::field::kError, saved.error()}});
                // undo is a std::function and may be empty, so it is checked before the call.
                if (undo) undo();
                state_changed();
                // Named by the control it was made in, where there is one.
                finish_save(
                    key, control,
                    DeviceLocalOutcome::failure(
                        control.empty() ? std::string(text::kPrefsNotSaved) + saved.error()
                                        : refusal_text(control_not_saved(control, saved.error()))));
                return;
            }
            // On success the outcome prepared by the caller is passed on unchanged.
            finish_save(key, control, success);
        },
        &deferred);
    // The request tells no wait of its own: its control says why it waits from its save.
    if (deferred) mirn::settings_store::set_operation_save(*deferred);
}

// Answers the request at place while inbox_ still runs its key. If the request has already ended,
// the outcome is only noted there.
void DisplaysPane::finish_save(const std::string& key, const std::string& place,
                               DeviceLocalOutcome outcome) {
    if (inbox_.running(key)) {
        answer(key, std::move(outcome), place);
    } else {
        note_outcome(outcome, place);
    }
}

// Each preference is saved only when the operation is of its kind and the document value differs
// from prefs_. prefs_ is updated before the save. Each undo reverts only if prefs_ still holds the
// value its own save set, so a newer change made meanwhile is not overwritten.
void DisplaysPane::apply_preferences(const TakenOperation<Operation>& request) {
    namespace op = actions::display;
    const Operation& operation = request.operation;
    mirn::collab::Document& doc = document();
    if (std::holds_alternative<op::SetAutoBrightness>(operation)) {
        const auto wanted = key_of(doc, display_key::kAutoBrightness).read_bool();
        // A missing document value, or one equal to the saved preference, saves nothing.
        if (wanted && *wanted != prefs_.auto_brightness) {
            // Turning automatic brightness on without a sensor is refused before any save: the
            // switch is put back off and a failure is reported.
            if (*wanted && !has_ambient_light_sensor_) {
                put_bool(doc, display_key::kAutoBrightness, false);
                report_completion(DeviceLocalOutcome::failure(text::kNoSensor));
            } else {
                // Shown at once; a save that fails, now or once the lock is free, sets it back.
                const bool on = *wanted;
                prefs_.auto_brightness = on;
                save_prefs(
                    request.key, display_key::kAutoBrightness,
                    [on](DisplayPrefs& p) { p.auto_brightness = on; },
                    DeviceLocalOutcome::success(on ? text::kAutoOn : text::kAutoOff),
                    [this, on] {
                        if (prefs_.auto_brightness != on) return;
                        prefs_.auto_brightness = !on;
                        put_bool(document(), display_key::kAutoBrightness, !on);
                    });
            }
        }
    }
    // Night Light and warmth are only saved: the desktop's compositor applies them. A save that
    // fails puts the value in force back, as the file still holds it.
    if (const auto night = key_of(doc, display_key::kNightLight).read_bool();
        std::holds_alternative<op::SetNightLight>(operation) && night &&
        *night != prefs_.night_light) {
        const bool on = *night;
        prefs_.night_light = on;
        save_prefs(
            request.key, display_key::kNightLight, [on](DisplayPrefs& p) { p.night_light = on; },
            DeviceLocalOutcome::success(on ? text::kNightLightOn : text::kNightLightOff),
            [this, on] {
                if (prefs_.night_light != on) return;
                prefs_.night_light = !on;
                put_bool(document(), display_key::kNightLight, !on);
            });
    }
    // The document holds a warmth label. A label warmth_from_label cannot parse gives no kelvin
    // and saves nothing.
    if (const auto label = key_of(doc, display_key::kWarmth).read_text();
        std::holds_alternative<op::SetNightLightTemperature>(operation) && label) {
        const auto kelvin = labels::warmth_from_label(*label);
        if (kelvin && *kelvin != prefs_.night_light_temperature) {
            // The previous temperature is kept for undo, which writes back both the value and its
            // label.
            const std::uint32_t before = prefs_.night_light_temperature;
            prefs_.night_light_temperature = *kelvin;
            save_prefs(
                request.key, display_key::kWarmth,
                [kelvin = *kelvin](DisplayPrefs& p) { p.night_light_temperature = kelvin; },
                DeviceLocalOutcome::success(
                    fmt::format(fmt::runtime(text::kWarmthSet), labels::warmth_label(*kelvin))),
                [this, before, kelvin = *kelvin] {
                    if (prefs_.night_light_temperature != kelvin) return;
                    prefs_.night_light_temperature = before;
                    put_text(document(), display_key::kWarmth, labels::warmth_label(before));
                });
        }
    }
    // Scale passes an empty place, so a failed save is worded with the generic kPrefsNotSaved text
    // plus the error.
    if (!std::holds_alternative<op::SetScale>(operation)) return;
    const auto label = key_of(doc, display_key::kScale).read_text();
    if (!label) return;
    const auto factor = labels::scale_from_label(*label);
    // The epsilon is about 2.2e-16, so for scales such as 1.25 or 2.0 this is in effect an exact
    // comparison: an equal factor saves nothing.
    if (!factor || std::abs(*factor - prefs_.scale) <= std::numeric_limits<double>::epsilon()) {
        return;
    }
    const double before = prefs_.scale;
    prefs_.scale = *factor;
    save_prefs(
        request.key, {}, [scale = *factor](DisplayPrefs& p) { p.scale = scale; },
        DeviceLocalOutcome::success(fmt::format(fmt::runtime(text::kScaleSet), *label)),
        [this, before, scale = *factor] {
            // An exact comparison works here because prefs_.scale was set from the same factor.
            if (prefs_.scale != scale) return;
            prefs_.scale = before;
            put_text(document(), display_key::kScale, labels::scale_label(before));
        });
}

}  // namespace settings::panes::displays
