// The five appliers: each compares its keys of the control document with what is in effect and
// carries out the difference, when the operation it stands for may act now. A device call runs
// as a job; its result lands in the state, the document and the operation's status at a later
// sync.

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "log/log.hpp"
#include "panes/kit/preference_saves.hpp"
#include "panes/sound/sound_catalogue.hpp"
#include "panes/sound/sound_messages.hpp"
#include "panes/sound/sound_operations.hpp"
#include "panes/sound/sound_pane.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/doc_flag.hpp"
#include "preferences/preferences.hpp"
#include "settings_store/deferred_saves.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::sound {
namespace {

namespace au = actions::audio;
namespace t = sound_text;
namespace field = mirn::log::field;
using actions::AudioOperation;
using mirn::collab::ObjId;
using mirn::media::audio::AudioNode;

// The levels of the device just made the default, read on the worker that switched it.
struct DeviceLevels {
    // output is set only after a successful output switch whose volume read succeeded. input is
    // set after an input switch to whatever read_input_volume returned, which may be none.
    std::optional<mirn::os_actions::audio::VolumeState> output;
    std::optional<float> input;
};

template <class... Args>
std::string text(std::string_view pattern, Args&&... args) {
    // fmt::runtime is needed because the patterns are runtime string_views. A pattern and
    // arguments that do not match throw fmt::format_error at run time, not at compile time.
    return fmt::format(fmt::runtime(pattern), std::forward<Args>(args)...);
}

// Each put helper discards the result of the write.
void put_number(mirn::collab::Document& doc, std::string_view key, double value) {
    (void)mirn::ui::controls::ControlDocument(doc).key(std::string(key)).write_number(value);
}
void put_bool(mirn::collab::Document& doc, std::string_view key, bool value) {
    (void)mirn::ui::controls::ControlDocument(doc).key(std::string(key)).write_bool(value);
}
void put_text(mirn::collab::Document& doc, std::string_view key, std::string_view value) {
    (void)mirn::ui::controls::ControlDocument(doc).key(std::string(key)).write_text(value);
}

// Both overloads turn a layer's error into its message, so every job passed to start_change
// returns the same AudioChange type.
AudioChange from(std::expected<void, mirn::os_actions::Error> result) {
    if (!result) return std::unexpected(result.error().message);
    return {};
}
AudioChange from(std::expected<void, mirn::media::audio::Error> result) {
    if (!result) return std::unexpected(result.error().message);
    return {};
}

// The first node with that display name wins, so with duplicate names the earlier node is chosen.
const AudioNode* first_named(const std::vector<AudioNode>& nodes, std::string_view name) {
    auto found = std::ranges::find(nodes, name, &AudioNode::display_name);
    return found == nodes.end() ? nullptr : &*found;
}

const AudioDeviceEntry* entry_by_id(const std::vector<AudioDeviceEntry>& entries,
                                    std::uint32_t id) {
    auto found = std::ranges::find(entries, id, &AudioDeviceEntry::id);
    return found == entries.end() ? nullptr : &*found;
}

const AudioDeviceEntry* entry_by_name(const std::vector<AudioDeviceEntry>& entries,
                                      std::string_view name) {
    // As with nodes, the first entry with a given name wins.
    auto found = std::ranges::find(entries, name, &AudioDeviceEntry::name);
    return found == entries.end() ? nullptr : &*found;
}

// The device a taken route request names for `stream_id`: engaged when the request is one for
// that stream, holding the device id it asks for (none: follow the default).
std::optional<std::optional<std::uint32_t>> requested_route(const AudioOperation& request,
                                                            std::uint32_t stream_id) {
    // RouteStream already carries an optional device, where none means the default. RoutePlayback
    // and RouteRecording always carry one and are wrapped. For example, RoutePlayback{stream 7,
    // device 42} gives an engaged outer optional holding 42 for stream 7, and an empty outer
    // optional for stream 8.
    if (const auto* op = std::get_if<au::RouteStream>(&request); op && op->stream_id == stream_id) {
        return op->device_id;
    }
    if (const auto* op = std::get_if<au::RoutePlayback>(&request); op && op->stream_id == stream_id) {
        return std::optional<std::uint32_t>(op->device_id);
    }
    if (const auto* op = std::get_if<au::RouteRecording>(&request);
        op && op->stream_id == stream_id) {
        return std::optional<std::uint32_t>(op->device_id);
    }
    return std::nullopt;
}

}  // namespace

std::expected<AudioPrefs, std::string> SoundPane::save_audio_prefs(
    const std::function<void(AudioPrefs&)>& change) {
    // Returns the audio preferences as stored after the change. A failed save is logged and
    // returned as its message.
    auto saved = change_preferences([&](Preferences& prefs) { change(prefs.audio); });
    if (!saved) {
        mirn::log::warn(t::kPrefsFailedEvent,
                        {{field::kOp, "audio_prefs_save"}, {field::kError, saved.error()}});
        return std::unexpected(std::move(saved.error()));
    }
    return saved->audio;
}

void SoundPane::save_audio_prefs_then(std::function<void(AudioPrefs&)> change, SavedDone done) {
    // The change is moved into the job run by saves_, and done receives its result.
    saves_.run([change = std::move(change)] { return save_audio_prefs(change); }, std::move(done));
}

// Balance and mono live in the preferences alone. The stored document may hold another value
// than the page (another program changed it, or it could not be read), so a request is always
// written through: an answer of success means the value is stored.
bool SoundPane::save_preference_request(const Request& request) {
    // Any other operation returns false, leaving it to the caller. True means the request has been
    // answered, or will be answered when the save finishes.
    const auto* mono = std::get_if<au::SetMono>(&request.operation);
    const auto* balance = std::get_if<au::SetBalance>(&request.operation);
    if (mono == nullptr && balance == nullptr) return false;
    // Only an audio session that applies them takes them: elsewhere a stored value would be
    // answered as in effect while nothing plays it, so the request is refused, as the page
    // offers no control for it.
    const auto& caps = state_->capabilities;
    // Mono needs caps.mono and balance needs caps.balance. At most one pointer is set, because
    // both come from the same variant.
    if ((mono != nullptr && !caps.mono) || (balance != nullptr && !caps.balance)) {
        inbox_.answer(request.key,
                      DeviceLocalOutcome::failure(mono != nullptr ? t::kMonoUnavailable
                                                                  : t::kBalanceUnavailable));
        return true;
    }
    // The balance is clamped before it is saved, so a request of 1.4 is stored as 1.0. For a mono
    // request this 0.0 is never used.
    const double level = balance != nullptr ? std::clamp(balance->value, 0.0, 1.0) : 0.0;
    const std::optional<bool> enabled =
        mono != nullptr ? std::optional(mono->enabled) : std::nullopt;
    save_audio_prefs_then(
        [enabled, level](AudioPrefs& audio) {
            // An engaged enabled marks a mono request, so balance is written only when mono is
            // absent.
            if (enabled) {
                audio.mono_output = *enabled;
            } else {
                audio.balance = static_cast<float>(level);
            }
        },
        [this, key = request.key, enabled,
         level](const std::expected<AudioPrefs, std::string>& saved) {
            if (!saved) {
                inbox_.answer(key,
                              DeviceLocalOutcome::failure(text(t::kPrefsNotSaved, saved.error())));
                return;
            }
            // Both fields are taken from the preferences as saved, not from the request. The page
            // therefore also picks up a stored value of the other field that another program
            // changed.
            SoundState& state = *state_;
            state.mono = saved->mono_output;
            state.balance = saved->balance;
            put_bool(document(), sound_key::kMono, state.mono);
            put_number(document(), sound_key::kBalance, state.balance);
            state_changed();
            // Only a mono change sets the status line. A balance answer reports the clamped level.
            if (enabled) {
                set_status(std::string(state.mono ? t::kMonoOnStatus : t::kMonoOffStatus));
                inbox_.answer(key, DeviceLocalOutcome::success(state.mono ? t::kMonoEnabled
                                                                          : t::kMonoDisabled));
            } else {
                inbox_.answer(key,
                              DeviceLocalOutcome::success(text(t::kBalanceSet, percent_text(level))));
            }
        });
    return true;
}

void SoundPane::apply_levels() {
    // Each start_change below is followed by a return, so one call starts at most one device
    // change, in the order output volume, input volume, mute.
    if (change_pending()) return;
    SoundState& state = *state_;
    mirn::collab::Document& doc = document();
    const ObjId root = ObjId::root();

    // A request against a volume never read is sent, whatever the fallback says.
    const bool volume_asked = !state.volume_known && requested(au::SetOutputVolume{});
    // A change is made when the document holds a number that level_differs from the state, or when
    // the level was asked for but never read.
    if (auto v = doc_f64(doc, root, sound_key::kVolume);
        v && (volume_asked || level_differs(*v, state.output_volume))) {
        const AudioOperation operation = au::SetOutputVolume{*v};
        if (!may_apply(operation)) {
            // A refused change only puts the document back and then goes on to the input and mute
            // checks, because this branch has no return.
            put_number(doc, sound_key::kVolume, state.output_volume);
        } else {
            const double value = *v;
            // The dispatcher takes a percent: a document value of 0.35 is sent as 35.
            const float percent = static_cast<float>(std::clamp(value, 0.0, 1.0) * 100.0);
            start_change(
                [dispatcher = backend_.dispatcher, percent] {
                    return from(dispatcher->set_volume(percent));
                },
                [this, operation, value](const AudioChange& result) {
                    if (result) {
                        state_->output_volume = static_cast<float>(value);
                        state_->volume_known = true;
                        state_changed();
                        report_completion(operation, DeviceLocalOutcome::success(text(
                                                         t::kOutputVolumeSet, percent_text(value))));
                        return;
                    }
                    put_number(document(), sound_key::kVolume, state_->output_volume);
                    set_status(text(t::kVolumeStatusFailed, result.error()));
                    mirn::log::warn(t::kDispatchFailedEvent,
                                    {{field::kOp, "set_volume"}, {field::kError, result.error()}});
                    report_completion(operation, DeviceLocalOutcome::failure(
                                                     text(t::kOutputVolumeFailed, result.error())));
                });
            // Input volume and mute wait for a later call once a change has started.
            return;
        }
    }

    const bool input_asked = !state.input_known && requested(au::SetInputVolume{});
    if (auto v = doc_f64(doc, root, sound_key::kInputVolume);
        v && (input_asked || level_differs(*v, state.input_volume))) {
        const AudioOperation operation = au::SetInputVolume{*v};
        if (!may_apply(operation)) {
            put_number(doc, sound_key::kInputVolume, state.input_volume);
        } else {
            const double value = *v;
            // Same scaling as the output volume; the backend's setter clamps and divides by 100
            // again.
            const float percent = static_cast<float>(std::clamp(value, 0.0, 1.0) * 100.0);
            start_change([set = backend_.set_input_volume, percent] { return set(percent); },
                         [this, operation, value](const AudioChange& result) {
                             if (result) {
                                 state_->input_volume = static_cast<float>(value);
                                 state_->input_known = true;
                                 state_changed();
                                 report_completion(operation,
                                                   DeviceLocalOutcome::success(text(
                                                       t::kInputLevelSet, percent_text(value))));
                                 return;
                             }
                             const std::string message = text(t::kInputLevelFailed, result.error());
                             put_number(document(), sound_key::kInputVolume, state_->input_volume);
                             set_status(message);
                             mirn::log::warn(t::kDispatchFailedEvent,
                                             {{field::kOp, "set_input_volume"},
                                              {field::kError, result.error()}});
                             report_completion(operation, DeviceLocalOutcome::failure(message));
                         });
            return;
        }
    }

    // doc_bool is tri-state: kDocAbsent when the key is missing, kDocTrue, or any other value,
    // which counts as false.
    const std::uint8_t muted = doc_bool(doc, root, sound_key::kMuted);
    const bool mute_asked = !state.mute_known && requested(au::SetOutputMuted{});
    if (muted != kDocAbsent && (mute_asked || (muted == kDocTrue) != state.muted)) {
        const bool wanted = muted == kDocTrue;
        const AudioOperation operation = au::SetOutputMuted{wanted};
        if (!may_apply(operation)) {
            // Unlike the volume branches, a refusal here returns, since mute is the last check in
            // this function.
            put_bool(doc, sound_key::kMuted, state.muted);
            return;
        }
        // Mute goes through the dispatcher like the output volume, not through the graph backend.
        start_change(
            [dispatcher = backend_.dispatcher, wanted] { return from(dispatcher->set_mute(wanted)); },
            [this, operation, wanted](const AudioChange& result) {
                if (result) {
                    state_->muted = wanted;
                    state_->mute_known = true;
                    state_changed();
                    report_completion(operation, DeviceLocalOutcome::success(
                                                     wanted ? t::kOutputMuted : t::kOutputUnmuted));
                    return;
                }
                put_bool(document(), sound_key::kMuted, state_->muted);
                set_status(text(t::kMuteStatusFailed, result.error()));
                mirn::log::warn(t::kDispatchFailedEvent,
                                {{field::kOp, "set_mute"}, {field::kError, result.error()}});
                report_completion(operation,
                                  DeviceLocalOutcome::failure(text(t::kMuteFailed, result.error())));
            });
    }
}

void SoundPane::apply_balance_and_mono() {
    // Balance and mono are never device calls. Each goes through save_audio_prefs_then, and the
    // state changes only when the save succeeds.
    if (change_pending()) return;
    SoundState& state = *state_;
    mirn::collab::Document& doc = document();
    const ObjId root = ObjId::root();

    if (auto v = doc_f64(doc, root, sound_key::kBalance)) {
        // The value is clamped before it is compared, so a document balance of 1.3 against a
        // stored 1.0 compares as 1.0 and starts nothing.
        const double value = std::clamp(*v, 0.0, 1.0);
        if (level_differs(value, state.balance)) {
            const AudioOperation operation = au::SetBalance{value};
            if (!may_apply(operation)) {
                put_number(doc, sound_key::kBalance, state.balance);
            } else {
                save_audio_prefs_then(
                    [value](AudioPrefs& audio) { audio.balance = static_cast<float>(value); },
                    [this, operation, value](const std::expected<AudioPrefs, std::string>& saved) {
                        if (!saved) {
                            // A failed save puts the document back to the balance still in effect.
                            put_number(document(), sound_key::kBalance, state_->balance);
                            report_completion(operation,
                                              DeviceLocalOutcome::failure(
                                                  text(t::kPrefsNotSaved, saved.error())));
                            return;
                        }
                        state_->balance = static_cast<float>(value);
                        state_changed();
                        report_completion(operation, DeviceLocalOutcome::success(text(
                                                         t::kBalanceSet, percent_text(value))));
                    });
            }
        }
    }
    // Checked again before mono, because the balance branch may just have started a save.
    if (change_pending()) return;

    const std::uint8_t mono = doc_bool(doc, root, sound_key::kMono);
    if (mono != kDocAbsent && (mono == kDocTrue) != state.mono) {
        const bool enabled = mono == kDocTrue;
        const AudioOperation operation = au::SetMono{enabled};
        if (!may_apply(operation)) {
            put_bool(doc, sound_key::kMono, state.mono);
        } else {
            save_audio_prefs_then(
                [enabled](AudioPrefs& audio) { audio.mono_output = enabled; },
                [this, operation, enabled](const std::expected<AudioPrefs, std::string>& saved) {
                    if (!saved) {
                        put_bool(document(), sound_key::kMono, state_->mono);
                        report_completion(operation, DeviceLocalOutcome::failure(text(
                                                         t::kPrefsNotSaved, saved.error())));
                        return;
                    }
                    // The mono state changes only after its save succeeds.
                    state_->mono = enabled;
                    set_status(std::string(enabled ? t::kMonoOnStatus : t::kMonoOffStatus));
                    report_completion(operation,
                                      DeviceLocalOutcome::success(enabled ? t::kMonoEnabled
                                                                          : t::kMonoDisabled));
                });
        }
    }
}

void SoundPane::apply_diagnostics() {
    if (change_pending()) return;
    SoundState& state = *state_;
    mirn::collab::Document& doc = document();
    const ObjId root = ObjId::root();
    // doc_take_flag consumes the press, so a refused toggle is simply dropped, with no document
    // value to restore.
    if (doc_take_flag(doc, root, sound_key::kAdvanced)) {
        const AudioOperation operation = au::ToggleDiagnostics{};
        if (!may_apply(operation)) return;
        state.diagnostics_shown = !state.diagnostics_shown;
        // Hiding diagnostics stops any channel test that is running.
        if (!state.diagnostics_shown) {
            channel_test_.reset();
            state.channel_test_running = false;
        }
        state_changed();
        report_completion(operation, DeviceLocalOutcome::success(state.diagnostics_shown
                                                                     ? t::kDiagnosticsShown
                                                                     : t::kDiagnosticsHidden));
    }
    // The test presses are read after the toggle in the same call, and each press is checked
    // separately by may_apply.
    if (doc_take_flag(doc, root, sound_key::kTestLeft)) press_channel_test(true);
    if (doc_take_flag(doc, root, sound_key::kTestRight)) press_channel_test(false);
    if (doc_take_flag(doc, root, sound_key::kMicTest)) press_microphone_test();
}

void SoundPane::press_channel_test(bool left) {
    const AudioOperation operation = au::TestChannel{left};
    if (!may_apply(operation)) return;
    SoundState& state = *state_;
    const std::string_view word = left ? "left" : "right";
    // Any tone already playing is stopped first, so pressing the same side again restarts it, and
    // pressing the other side switches to it.
    channel_test_.reset();
    state.channel_test_running = false;
    const AudioNode* sink = state.graph.default_sink();
    std::string error;
    // The test needs a default sink with exactly two channels. A missing sink, a mono sink or a
    // surround sink all fail with kStereoRequired.
    if (sink == nullptr || sink->channels != 2) {
        error = t::kStereoRequired;
    } else if (auto test = backend_.runtime->start_channel_test(sink->node_name, left)) {
        // The handle is kept in channel_test_ until it is reset by the next press or by hiding
        // diagnostics.
        channel_test_ = std::move(*test);
        state.channel_test_running = true;
        set_status(text(t::kPlayingTone, word));
        report_completion(operation, DeviceLocalOutcome::success(left ? t::kLeftTestStarted
                                                                      : t::kRightTestStarted));
        return;
    } else {
        error = test.error().message;
    }
    const std::string message = text(t::kSpeakerTestFailed, word, error);
    set_status(message);
    report_completion(operation, DeviceLocalOutcome::failure(message));
}

void SoundPane::press_microphone_test() {
    const AudioOperation operation = au::ToggleMicrophoneMeter{};
    if (!may_apply(operation)) return;
    SoundState& state = *state_;
    // The same press both stops and starts: while a meter handle is held the press stops it, and
    // otherwise it starts one.
    if (meter_) {
        meter_.reset();
        state.meter_running = false;
        set_status(std::string(t::kMicrophoneStopped), true);
        report_completion(operation, DeviceLocalOutcome::success(t::kMicrophoneStopped));
        return;
    }
    std::string error;
    const AudioNode* source = state.graph.default_source();
    if (source == nullptr) {
        error = t::kNoMicrophone;
    } else if (auto meter = backend_.runtime->start_microphone_meter(source->node_name,
                                                                     kMeterLength)) {
        // The meter runs for kMeterLength and is held in meter_ until the next press resets it.
        meter_ = std::move(*meter);
        state.meter_running = true;
        // The level is zeroed so the page does not show the previous run's last reading.
        state.microphone_level = 0.0F;
        set_status(std::string(t::kMicrophoneStarted), true);
        report_completion(operation, DeviceLocalOutcome::success(t::kMicrophoneStarted));
        return;
    } else {
        error = meter.error().message;
    }
    const std::string message = text(t::kMicrophoneFailed, error);
    set_status(message, true);
    report_completion(operation, DeviceLocalOutcome::failure(message));
}

void SoundPane::apply_default_devices() {
    // Output is handled first. The input call begins with change_pending(), so it waits whenever
    // that reports the output switch.
    apply_default_device(true);
    apply_default_device(false);
}

void SoundPane::apply_default_device(bool output) {
    if (change_pending()) return;
    SoundState& state = *state_;
    mirn::collab::Document& doc = document();
    const std::string_view key = output ? sound_key::kOutputDevice : sound_key::kInputDevice;
    const std::optional<std::string> name = doc_text(doc, ObjId::root(), key);
    // With no device name in the document there is nothing to compare.
    if (!name) return;
    const auto& entries = output ? state.lists.sinks : state.lists.sources;
    const std::optional<std::string>& current =
        output ? state.default_sink_name : state.default_source_name;

    // A request names its device by id: two devices may share a name, and the id keeps them
    // apart.
    const AudioDeviceEntry* chosen = nullptr;
    // current_ is the request being carried out. A SelectOutput is used only for the output and a
    // SelectInput only for the input.
    if (current_) {
        std::optional<std::uint32_t> requested;
        if (const auto* op = std::get_if<au::SelectOutput>(&current_->operation); op && output) {
            requested = op->device_id;
        }
        if (const auto* op = std::get_if<au::SelectInput>(&current_->operation); op && !output) {
            requested = op->device_id;
        }
        if (requested) {
            chosen = entry_by_id(entries, *requested);
            // A requested id that is missing, or that is already the default, ends here without
            // falling back to the name.
            if (chosen == nullptr || chosen->is_default) return;
        }
    }
    if (chosen == nullptr) {
        // Without a request the document's name is compared with the current default. An unchanged
        // name does nothing, and a new one picks the first entry of that name.
        if (name == current) return;
        chosen = entry_by_name(entries, *name);
        if (chosen == nullptr) return;
    }
    const std::uint32_t id = chosen->id;
    const std::string chosen_name = chosen->name;
    const AudioOperation operation =
        output ? AudioOperation(au::SelectOutput{id}) : AudioOperation(au::SelectInput{id});
    if (!may_apply(operation)) {
        // A refusal puts back the current default's name, if one is known.
        if (current) put_text(doc, key, *current);
        return;
    }
    // The new default's level and mute are read once it is the default, so that the page shows
    // the device now playing, not the one before.
    auto levels = std::make_shared<DeviceLevels>();
    // levels is shared between the worker job, which fills it, and the completion, which reads it
    // afterwards.
    start_change(
        [set = backend_.set_default_device, read_output = backend_.read_volume_state,
         read_input = backend_.read_input_volume, id, output, levels] {
            AudioChange changed = set(id);
            // A failed switch leaves levels empty and returns the failure unchanged.
            if (!changed) return changed;
            if (output) {
                // A failed read after a successful switch is ignored, which leaves output empty.
                if (auto now = read_output()) levels->output = *now;
            } else {
                // Only the side that was switched is read.
                levels->input = read_input();
            }
            return changed;
        },
        [this, output, id, chosen_name, key, operation, levels](const AudioChange& result) {
            SoundState& s = *state_;
            std::optional<std::string>& current_name =
                output ? s.default_sink_name : s.default_source_name;
            if (!result) {
                const std::string message =
                    text(output ? t::kOutputDeviceFailed : t::kInputDeviceFailed, result.error());
                // On failure the document goes back to the default name still in effect.
                if (current_name) put_text(document(), key, *current_name);
                set_status(message);
                mirn::log::warn(t::kDeviceSwitchFailedEvent,
                                {{field::kOp, output ? "set_default_sink" : "set_default_source"},
                                 {field::kError, result.error()}});
                report_completion(operation, DeviceLocalOutcome::failure(message));
                return;
            }
            // The preference is a wish for next time; the switch itself has happened.
            // While another program holds the preferences the wish is saved once they are free.
            auto wish = [output, chosen_name](AudioPrefs& audio) {
                (output ? audio.output_device : audio.input_device) = chosen_name;
            };
            // save_now_if_free returns false while the preferences are held, and the same wish is
            // then deferred. Save failures are discarded either way, so they never turn a
            // successful switch into a failure.
            if (!save_now_if_free([&] { (void)save_audio_prefs(wish); })) {
                mirn::settings_store::defer_save([wish] { (void)save_audio_prefs(wish); });
            }
            current_name = chosen_name;
            // mark_default moves the default flag to id in both the graph and the device lists.
            mark_default(s.graph, s.lists, output, id);
            if (levels->output) {
                // The new device's volume is clamped to 0 to 1 before it is shown.
                s.output_volume = std::clamp(levels->output->volume, 0.0F, 1.0F);
                s.muted = levels->output->muted;
                s.volume_known = true;
                s.mute_known = true;
                put_number(document(), sound_key::kVolume, s.output_volume);
                put_bool(document(), sound_key::kMuted, s.muted);
            }
            if (levels->input) {
                s.input_volume = std::clamp(*levels->input, 0.0F, 1.0F);
                s.input_known = true;
                put_number(document(), sound_key::kInputVolume, s.input_volume);
            }
            // The level shown was the earlier device's; left unread, the new one's is not known.
            if (output && !levels->output) s.volume_known = s.mute_known = false;
            // An input switch whose level could not be read marks the input level unknown, the
            // same way the output side does for volume and mute.
            if (!output && !levels->input) s.input_known = false;
            state_changed();
            report_completion(operation, DeviceLocalOutcome::success(
                                             output ? t::kOutputDeviceChanged
                                                    : t::kInputDeviceChanged));
        });
}

void SoundPane::apply_streams_and_profiles() {
    SoundState& state = *state_;
    // Playback streams are visited first, then recording streams, then cards. Every apply step
    // begins with change_pending(), so each waits while that reports a change.
    for (const auto* list : {&state.graph.playback_streams, &state.graph.recording_streams}) {
        for (const auto& stream : *list) apply_stream(stream);
    }
    for (const auto& card : state.graph.devices) apply_profile(card);
}

void SoundPane::apply_stream(const mirn::media::audio::AudioStream& stream) {
    if (change_pending()) return;
    SoundState& state = *state_;
    mirn::collab::Document& doc = document();
    const ObjId root = ObjId::root();
    const std::uint32_t id = stream.id;
    const bool playback = stream.playback;
    // The key is built once and captured by the completion, which puts the old label back on
    // failure.
    const std::string sink_key = sound_key::stream_sink(id);

    if (auto route = doc_text(doc, root, sink_key)) {
        // operator[] inserts an empty label for a stream seen for the first time, so any document
        // label then counts as different.
        const std::string& recorded = state.stream_routes[id];
        const auto& nodes = playback ? state.graph.sinks : state.graph.sources;
        const AudioNode* target = nullptr;
        bool differs = *route != recorded;
        // requested is engaged only when the request being carried out routes this very stream.
        auto requested = current_ ? requested_route(current_->operation, id) : std::nullopt;
        if (requested) {
            // The id the request carries, not the first device of that name.
            if (*requested) {
                // The id is looked up among this direction's nodes. An id that is not there leaves
                // target null.
                auto found = std::ranges::find(nodes, **requested, &AudioNode::id);
                target = found == nodes.end() ? nullptr : &*found;
            }
            const std::optional<std::uint32_t> wanted =
                target ? std::optional(target->id) : std::nullopt;
            // A stream's route to a device it no longer knows means its default; a playback or
            // recording route names that device and changes nothing without it.
            const bool named_only = !std::holds_alternative<au::RouteStream>(current_->operation);
            // For example, RoutePlayback to device 42 when 42 is not among the sinks leaves target
            // null with named_only true, so nothing happens. RouteStream with no device asks for
            // none, which differs when the stream currently has a target.
            differs = (differs || wanted != stream.target_device) && !(named_only && !target);
        } else if (*route != kDefaultRouteLabel) {
            // The default label leaves target null, which unroutes the stream. Any other label
            // takes the first node of that display name, and a name that matches no node also
            // leaves target null.
            target = first_named(nodes, *route);
        }
        if (differs) {
            const std::optional<std::uint32_t> target_id =
                target ? std::optional(target->id) : std::nullopt;
            const AudioOperation operation = au::RouteStream{id, playback, target_id};
            if (!may_apply(operation)) {
                // A refusal puts the recorded label back.
                put_text(doc, sink_key, recorded);
            } else {
                // The device call uses the node's route_target, while the operation and the state
                // keep the node's id.
                const std::optional<std::uint32_t> route_target =
                    target ? std::optional(target->route_target) : std::nullopt;
                start_change(
                    [control = backend_.graph_control, id, route_target] {
                        return from(route_target ? control->route_stream(id, *route_target)
                                                 : control->unroute_stream(id));
                    },
                    [this, id, sink_key, label = *route, target_id,
                     operation](const AudioChange& result) {
                        SoundState& s = *state_;
                        if (!result) {
                            // On failure the document goes back to the label recorded at that
                            // moment.
                            put_text(document(), sink_key, s.stream_routes[id]);
                            mirn::log::warn(t::kRouteFailedEvent, {{field::kOp, "route_stream"},
                                                                    {field::kStream, id},
                                                                    {field::kError, result.error()}});
                            report_completion(operation, DeviceLocalOutcome::failure(
                                                             text(t::kRouteFailed, result.error())));
                            return;
                        }
                        // The recorded label is the document's label as it was when the change
                        // started.
                        s.stream_routes[id] = label;
                        for (auto* list : {&s.graph.playback_streams, &s.graph.recording_streams}) {
                            for (auto& st : *list) {
                                // Both lists are searched because the completion knows only the
                                // stream's id.
                                if (st.id == id) st.target_device = target_id;
                            }
                        }
                        // A stream sent to the default device by that device's name shows
                        // "Default" again once the device is read: without words the choice
                        // would look ignored.
                        const auto* routed = find_stream(s.graph, id);
                        if (routed != nullptr && stream_route_label(s.graph, *routed) != label) {
                            // The answer is attached to the route list's press, so the user sees
                            // that the choice was taken even when the label shown changes back.
                            answer_press(sound_key::stream_route_list(id), std::string(t::kRouteChanged));
                        }
                        state_changed();
                        report_completion(operation, DeviceLocalOutcome::success(t::kRouteChanged));
                    });
                // The stream's volume and mute wait until the route change has finished.
                return;
            }
        }
    }

    const std::string volume_key = sound_key::stream_volume(id);
    if (auto v = doc_f64(doc, root, volume_key)) {
        auto recorded = state.stream_volumes.find(id);
        // A request against a volume never read is sent, whatever the fallback says.
        const bool asked =
            !state.stream_volumes_known.contains(id) && requested(au::SetStreamVolume{id, *v});
        // Volume changes are made only for streams that already have a recorded volume; others are
        // skipped.
        if (recorded != state.stream_volumes.end() &&
            (asked || level_differs(*v, recorded->second))) {
            const AudioOperation operation = au::SetStreamVolume{id, *v};
            if (!may_apply(operation)) {
                put_number(doc, volume_key, recorded->second);
            } else {
                // The clamped float is sent, and the same value is stored on success.
                const float value = static_cast<float>(std::clamp(*v, 0.0, 1.0));
                start_change(
                    [control = backend_.graph_control, id, value] {
                        return from(control->set_node_volume(id, value));
                    },
                    [this, id, value, volume_key, operation](const AudioChange& result) {
                        SoundState& s = *state_;
                        if (!result) {
                            put_number(document(), volume_key, s.stream_volumes[id]);
                            mirn::log::warn(t::kStreamVolumeFailedEvent,
                                            {{field::kOp, "stream_volume"},
                                             {field::kStream, id},
                                             {field::kError, result.error()}});
                            report_completion(operation,
                                              DeviceLocalOutcome::failure(
                                                  text(t::kStreamVolumeFailed, result.error())));
                            return;
                        }
                        s.stream_volumes[id] = value;
                        // insert returns true only the first time the stream's volume becomes
                        // known. state_changed is called only then.
                        if (s.stream_volumes_known.insert(id).second) state_changed();
                        report_completion(operation,
                                          DeviceLocalOutcome::success(t::kStreamVolumeChanged));
                    });
                return;
            }
        }
    }

    const std::string muted_key = sound_key::stream_muted(id);
    const std::uint8_t muted = doc_bool(doc, root, muted_key);
    auto recorded = state.stream_mutes.find(id);
    // Skipped when the key is absent, when no mute is recorded for the stream, or when the
    // document already matches the record.
    if (muted == kDocAbsent || recorded == state.stream_mutes.end() ||
        (muted == kDocTrue) == recorded->second) {
        return;
    }
    const bool wanted = muted == kDocTrue;
    const AudioOperation operation = au::SetStreamMuted{id, wanted};
    if (!may_apply(operation)) {
        put_bool(doc, muted_key, recorded->second);
        return;
    }
    start_change(
        [control = backend_.graph_control, id, wanted] {
            return from(control->set_node_mute(id, wanted));
        },
        [this, id, wanted, muted_key, operation](const AudioChange& result) {
            SoundState& s = *state_;
            if (!result) {
                put_bool(document(), muted_key, s.stream_mutes[id]);
                mirn::log::warn(t::kStreamMuteFailedEvent, {{field::kOp, "stream_mute"},
                                                              {field::kStream, id},
                                                              {field::kError, result.error()}});
                report_completion(operation, DeviceLocalOutcome::failure(
                                                 text(t::kStreamMuteFailed, result.error())));
                return;
            }
            // Only the recorded mute changes, and state_changed is not called.
            s.stream_mutes[id] = wanted;
            report_completion(operation, DeviceLocalOutcome::success(t::kStreamMuteChanged));
        });
}

void SoundPane::apply_profile(const mirn::media::audio::AudioDevice& card) {
    if (change_pending()) return;
    SoundState& state = *state_;
    mirn::collab::Document& doc = document();
    const std::string key = sound_key::device_profile(card.id);
    const std::optional<std::string> label = doc_text(doc, ObjId::root(), key);
    if (!label) return;
    auto recorded = state.card_profiles.find(card.id);
    // A label that is already recorded does nothing. A card with no recorded label always goes on
    // to the search.
    if (recorded != state.card_profiles.end() && recorded->second == *label) return;
    // A profile qualifies only when it is available and carries the document's label. The first
    // one that qualifies is taken.
    auto available = [&](const mirn::media::audio::AudioProfile& p) {
        return p.available && p.label == *label;
    };
    auto profile = std::ranges::find_if(card.profiles, available);
    // A request for this card picks by its index, but only when that profile is available and
    // carries the same label. Otherwise the match by label stands.
    if (current_) {
        const auto* op = std::get_if<au::SetDeviceProfile>(&current_->operation);
        if (op != nullptr && op->device_id == card.id) {
            auto by_index = std::ranges::find_if(card.profiles, [&](const auto& p) {
                return p.index == op->profile_index && available(p);
            });
            if (by_index != card.profiles.end()) profile = by_index;
        }
    }
    // With no available profile of that label nothing starts, and the document label is left as it
    // is.
    if (profile == card.profiles.end()) return;
    const std::uint32_t card_id = card.id;
    const std::uint32_t index = profile->index;
    const AudioOperation operation = au::SetDeviceProfile{card_id, index};
    if (!may_apply(operation)) {
        // A refusal puts back the recorded label, but only when one exists.
        if (recorded != state.card_profiles.end()) put_text(doc, key, recorded->second);
        return;
    }
    start_change(
        [control = backend_.graph_control, card_id, index] {
            return from(control->set_device_profile(card_id, index));
        },
        [this, card_id, index, key, chosen = *label, operation](const AudioChange& result) {
            SoundState& s = *state_;
            if (!result) {
                if (auto was = s.card_profiles.find(card_id); was != s.card_profiles.end()) {
                    put_text(document(), key, was->second);
                }
                set_status(text(t::kProfileStatusFailed, result.error()));
                mirn::log::warn(t::kProfileFailedEvent, {{field::kOp, "set_device_profile"},
                                                          {field::kDevice, card_id},
                                                          {field::kError, result.error()}});
                report_completion(operation,
                                  DeviceLocalOutcome::failure(text(t::kProfileFailed, result.error())));
                return;
            }
            // Both the recorded label and the card's active profile index are updated, so the next
            // call sees them as equal.
            s.card_profiles[card_id] = chosen;
            for (auto& device : s.graph.devices) {
                if (device.id == card_id) device.active_profile = index;
            }
            state_changed();
            report_completion(operation, DeviceLocalOutcome::success(t::kProfileChanged));
        });
}

}  // namespace settings::panes::sound
