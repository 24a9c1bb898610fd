/*
 * Runs the Sound page on the UI thread. The constructor shows the last visit's state, starts a
 * worker that reads the device, and subscribes to the server's graph reports, or follows the graph
 * files when there is no watch. Each sync collects the reading, the reports and the inbox. It then
 * delivers the result of the change job or of a preference save and answers the request in hand.
 * Next it shows any held-back report and takes one new request only once no change is in flight:
 * the request is written into the control document, the appliers act on the difference, and it is
 * answered as unchanged when none of them started anything.
 */
#include "panes/sound/sound_pane.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "panes/sound/audio_graph_listing.hpp"
#include "panes/sound/sound_catalogue.hpp"
#include "panes/sound/sound_follow.hpp"
#include "panes/sound/sound_messages.hpp"
#include "panes/sound/sound_operations.hpp"
#include "panes/sound/sound_view.hpp"
#include "payloads/command_of.hpp"
#include "payloads/operation_key.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/overloaded.hpp"
#include "preferences/preferences.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::sound {

namespace sound_key {
// Key of a stream's chosen route: stream 7 gives "audio.stream.7.sink".
std::string stream_sink(std::uint32_t id) { return fmt::format("audio.stream.{}.sink", id); }
// Stream 7 gives "audio.stream.7.sink.dd", which is the list's id; its value stays under
// "audio.stream.7.sink".
std::string stream_route_list(std::uint32_t id) { return stream_sink(id) + ".dd"; }
std::string stream_volume(std::uint32_t id) { return fmt::format("audio.stream.{}.volume", id); }
std::string stream_muted(std::uint32_t id) { return fmt::format("audio.stream.{}.muted", id); }
std::string device_profile(std::uint32_t id) { return fmt::format("audio.device.{}.profile", id); }
}  // namespace sound_key

namespace {

namespace au = actions::audio;
using actions::AudioOperation;
using mirn::collab::ObjId;
using Clock = std::chrono::steady_clock;

// Prefix of the running operation keys that let appliers run, and the command under which
// operation keys are formed.
constexpr std::string_view kCommand = actions::command::kAudioOperation;

// What the last Sound page showed, for the next one to show while it reads the device.
std::optional<SoundState>& last_shown() {
    // Function-local static shared by every SoundPane in the process; it outlives each pane, so a
    // new pane can start from it.
    static std::optional<SoundState> shown;
    return shown;
}

// What outlives a visit: the readings, not the tests, the status or the opened diagnostics.
SoundState carried_over(SoundState state) {
    // A default-constructed state supplies the values the next visit starts with for the
    // diagnostics, tests, meter and microphone level.
    SoundState fresh;
    state.diagnostics_shown = fresh.diagnostics_shown;
    state.channel_test_running = fresh.channel_test_running;
    state.meter_running = fresh.meter_running;
    state.microphone_level = fresh.microphone_level;
    state.status_text.reset();
    state.input_status_text.reset();
    return state;
}

}  // namespace

// With a carried-over state the page draws at once, but requests still wait for reading_current_.
SoundPane::SoundPane(AudioBackend backend) : backend_(std::move(backend)) {
    if (const std::optional<SoundState>& shown = last_shown()) state_ = carried_over(*shown);
    // The worker lambda holds its own copy of the backend, not this pane, and publishes the
    // reading for reading_job_.poll() in sync_state.
    reading_job_.spawn([backend = backend_](JobTicket<SoundReading> ticket, std::stop_token) {
        std::move(ticket).publish(read_sound(backend));
    });
    // The watch callback only sends into reports_, tagging each reading with the listing's version
    // at the moment it was read; the send result is ignored.
    watch_ = backend_.enumerator->watch(
        [reports = reports_](mirn::media::audio::GraphReading reading) {
            (void)reports.send(
                Report{std::move(reading), audio_graph_listing().source_version()});
        });
    // A null watch means no server reports, so the graph files are followed instead.
    if (!watch_) {
        // A reading held back while a change of the page's runs is made again once it ended:
        // one read before the change would show the old values.
        follow_files(
            backend_.enumerator->graph_files(),
            [enumerator = backend_.enumerator] {
                std::string version = audio_graph_listing().source_version();
                return Report{enumerator->enumerate(), std::move(version)};
            },
            [this](Report report) {
                // Stored as the newest unshown report; follow_server shows it now only if the
                // reading is current and no change is in flight, else it waits for a later sync.
                unshown_ = std::move(report);
                follow_server();
            });
    }
    // Waiting until this visit's reading arrives; sync_state recomputes this each pass.
    set_waiting(true);
    // Another program's saved preferences reach the page through show_stored_prefs.
    follow_files(
        preferences_file(), [] { return load_preferences().audio; },
        [this](AudioPrefs stored) { show_stored_prefs(std::move(stored)); });
}

void SoundPane::show_stored_prefs(AudioPrefs stored) {
    // Before any state exists the stored values are dropped; read_sound loads the preferences
    // itself.
    if (!state_) return;
    SoundState next = *state_;
    // Out-of-range stored balance is pinned: 1.3 becomes 1.0, -0.2 becomes 0.0.
    next.balance = std::clamp(stored.balance, 0.0F, 1.0F);
    next.mono = stored.mono_output;
    // An unchanged state skips show, so the document and view are not touched.
    if (next == *state_) return;
    show(std::move(next));
}

SoundPane::~SoundPane() = default;

// Uses the default audio backend.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    auto pane = std::make_unique<SoundPane>();
    pane->with_operation_cells(inputs);
    return pane;
}

std::optional<mirn::toolkit::Deadline> SoundPane::next_wake_deadline() const {
    std::optional<mirn::toolkit::Deadline> deadline = Pane::next_wake_deadline();
    // With no channel test or meter running, only the base pane's deadline applies.
    if (!channel_test_ && !meter_) return deadline;
    const mirn::toolkit::Deadline tick = mirn::toolkit::Deadline::from(Clock::now() + kTestTick);
    // Picks the earlier one: with the base deadline 500 ms away, the tick 100 ms away wins.
    if (!deadline || tick.time_point() < deadline->time_point()) return tick;
    return deadline;
}

void SoundPane::sync_state(mirn::toolkit::SyncContext&) {
    // A state carried from the last visit seeds the document before this visit's reading arrives.
    if (!document_seeded_ && state_) seed_document();
    if (auto reading = reading_job_.poll()) adopt_reading(std::move(*reading));
    while (auto report = reports_.try_receive()) unshown_ = std::move(*report);
    inbox_.collect();
    // Nothing below works without a state: the appliers, tests and answers all read it.
    if (!state_) return;

    if (auto result = change_job_.poll()) {
        // Cleared before `done` runs, so change_pending() afterwards reflects only a change that
        // `done` itself started.
        Done done = std::exchange(pending_done_, nullptr);
        done(*result);
        finish_current();
    }
    // A save with no change job still pending ends the request in hand.
    if (saves_.pending()) {
        saves_.deliver();
        if (!change_pending()) finish_current();
    }
    // Runs after the results so that a report held back during the change is shown in this same
    // sync.
    follow_server();
    watch_tests();
    if (!document_seeded_) seed_document();

    // A request is judged against what the device holds now, never against the last visit's
    // reading: it waits until this visit's reading arrived.
    if (reading_current_ && !change_pending()) {
        // Balance and mono requests are answered by saving them and never reach the appliers.
        if (auto request = inbox_.next(); request && save_preference_request(*request)) {
            // Answered: the preference is stored.
        } else if (request) {
            current_ = std::move(*request);
            // The appliers compare the document with the state, so the request must be in the
            // document before they run.
            write_request(current_->operation);
            run_appliers();
            if (!change_pending()) {
                // Still running means no applier answered it: the outcome is judged from what is
                // in effect, and a failure puts the controls back to match it.
                if (inbox_.running(current_->key)) {
                    const DeviceLocalOutcome outcome = unchanged_outcome(*state_, current_->operation);
                    if (!outcome.succeeded) restore_document();
                    inbox_.answer(current_->key, outcome);
                }
                current_.reset();
            }
        } else if (!inbox_.status_attached()) {
            run_appliers();
        } else {
            const OperationStatus status = inbox_.status().get();
            const auto* running = std::get_if<operation_status::Running>(&status);
            // With a status cell they run only while an operation of this pane's command is
            // running.
            if (running != nullptr && running->key.starts_with(kCommand)) run_appliers();
        }
    }
    set_waiting(!reading_current_ || change_pending());
}

void SoundPane::adopt_reading(SoundReading reading) {
    // Starts from the current state so fields the reading does not carry (tests, status,
    // diagnostics) are kept.
    SoundState state = state_ ? *state_ : SoundState{};
    state.graph = std::move(reading.graph);
    state.lists = std::move(reading.lists);
    state.default_sink_name = default_sink_name(state.lists);
    state.default_source_name = default_source_name(state.lists);
    state.capabilities = reading.capabilities;
    state.output_volume = reading.output_volume;
    state.muted = reading.muted;
    // Both flags come from one output read: volume and mute are known together or not at all.
    state.volume_known = reading.output_read;
    state.mute_known = reading.output_read;
    state.input_volume = reading.input_volume;
    state.input_known = reading.input_read;
    state.balance = reading.prefs.balance;
    state.graph_failure = std::move(reading.graph_failure);
    state.level_failure = std::move(reading.level_failure);
    state.mono = reading.prefs.mono_output;
    take_stream_and_card_values(state);
    // A report of the server's that came meanwhile is shown after it: it may be newer.
    reading_current_ = true;
    show(std::move(state));
}

void SoundPane::follow_server() {
    // Shows nothing before this visit's reading or while a change is in flight; the report stays
    // in unshown_.
    if (!reading_current_ || !unshown_ || change_pending()) return;
    follow(*std::exchange(unshown_, std::nullopt));
}

void SoundPane::follow(Report report) {
    const SoundState& state = *state_;
    mirn::media::audio::GraphReading& reading = report.graph;
    // Kept under the version it was read from, not the present one: a reading that waited
    // while the device moved on would else pass for the device as it is, and a press on what
    // the page shows be refused against it.
    if (reading) {
        // Stored under the version it was read from, so the listing can tell it apart from the
        // device as it is now.
        audio_graph_listing().remember(KnownGraph(*reading), std::move(report.read_from));
    } else {
        audio_graph_listing().remember(KnownGraph(std::unexpect, reading.error().message),
                                       std::move(report.read_from));
    }
    SoundState next = reading ? followed_graph(state, std::move(*reading))
                              : followed_failure(state, std::move(reading.error().message));
    // A report that changes nothing the page shows (a stream that only started running) draws
    // nothing.
    if (next == state) return;
    show(std::move(next));
}

void SoundPane::show(SoundState next) {
    if (state_) {
        // The tests play on the devices as they were: another set of devices ends them.
        if (next.graph.topology_signature() != state_->graph.topology_signature()) {
            channel_test_.reset();
            meter_.reset();
            next.channel_test_running = false;
            next.meter_running = false;
        }
        // The document is moved along only after seeding; before that, seed_document writes it
        // whole.
        if (document_seeded_) follow_document(document(), *state_, next);
    }
    // The stored copy drops tests and status, so the next visit starts without them.
    last_shown() = carried_over(next);
    state_ = std::move(next);
    state_changed();
}

void SoundPane::watch_tests() {
    SoundState& state = *state_;
    // A channel test that ended is released and reported once in the output status.
    if (channel_test_ && !channel_test_->is_running()) {
        channel_test_.reset();
        state.channel_test_running = false;
        set_status(std::string(sound_text::kSpeakerTestFinished));
    }
    if (meter_) {
        const float level = meter_->level();
        // Redraws only for moves of 0.02 or more: 0.50 to 0.51 draws nothing, 0.50 to 0.53
        // redraws.
        if (std::fabs(level - state.microphone_level) >= 0.02F) {
            state.microphone_level = level;
            state_changed();
        }
        if (!meter_->is_running()) {
            meter_.reset();
            state.meter_running = false;
            // The meter's end is reported in the input status, not the output one.
            set_status(std::string(sound_text::kMicrophoneFinished), true);
        }
    }
}

// Writes every shown value once so the controls start from what is in effect; results of the
// writes are ignored.
void SoundPane::seed_document() {
    SoundState& state = *state_;
    const mirn::ui::controls::ControlDocument doc(document());
    auto key = [&](std::string_view k) { return doc.key(std::string(k)); };
    (void)key(sound_key::kVolume).write_number(state.output_volume);
    (void)key(sound_key::kMuted).write_bool(state.muted);
    (void)key(sound_key::kBalance).write_number(std::clamp(state.balance, 0.0F, 1.0F));
    (void)key(sound_key::kMono).write_bool(state.mono);
    // The press controls start released, so a later write of true reads as a new press.
    for (std::string_view press : {sound_key::kAdvanced, sound_key::kTestLeft, sound_key::kTestRight,
                                   sound_key::kMicTest}) {
        (void)key(press).write_bool(false);
    }
    (void)key(sound_key::kInputVolume).write_number(state.input_volume);
    // Device names are written only when known; otherwise those keys are left untouched.
    if (state.default_sink_name) (void)key(sound_key::kOutputDevice).write_text(*state.default_sink_name);
    if (state.default_source_name) {
        (void)key(sound_key::kInputDevice).write_text(*state.default_source_name);
    }
    for (const auto& [id, label] : state.card_profiles) {
        (void)doc.key(sound_key::device_profile(id)).write_text(label);
    }
    for (const auto& [id, route] : state.stream_routes) {
        (void)doc.key(sound_key::stream_sink(id)).write_text(route);
    }
    for (const auto& [id, volume] : state.stream_volumes) {
        (void)doc.key(sound_key::stream_volume(id)).write_number(volume);
    }
    for (const auto& [id, muted] : state.stream_mutes) {
        (void)doc.key(sound_key::stream_muted(id)).write_bool(muted);
    }
    document_seeded_ = true;
}

// Puts the request's value under its control key so the appliers see it as the document's wish.
void SoundPane::write_request(const AudioOperation& operation) {
    const SoundState& state = *state_;
    const mirn::media::audio::AudioGraph& graph = state.graph;
    const mirn::ui::controls::ControlDocument doc(document());
    auto key = [&](std::string_view k) { return doc.key(std::string(k)); };
    auto node_name = [&](bool output, std::uint32_t id) -> const std::string* {
        const mirn::media::audio::AudioNode* node =
            output ? graph.sink_by_id(id) : graph.source_by_id(id);
        return node != nullptr ? &node->display_name : nullptr;
    };
    std::visit(
        Overloaded{
            [&](const au::SetOutputVolume& op) {
                (void)key(sound_key::kVolume).write_number(op.value);
            },
            [&](const au::SetOutputMuted& op) { (void)key(sound_key::kMuted).write_bool(op.muted); },
            [&](const au::SetInputVolume& op) {
                (void)key(sound_key::kInputVolume).write_number(op.value);
            },
            [&](const au::SetBalance& op) { (void)key(sound_key::kBalance).write_number(op.value); },
            [&](const au::SetMono& op) { (void)key(sound_key::kMono).write_bool(op.enabled); },
            [&](const au::SetDeviceProfile& op) {
                // An unknown card or profile index writes nothing, and the appliers then find no
                // difference.
                const mirn::media::audio::AudioDevice* card = graph.device_by_id(op.device_id);
                if (card == nullptr) return;
                auto profile = std::ranges::find(card->profiles, op.profile_index,
                                                 &mirn::media::audio::AudioProfile::index);
                if (profile == card->profiles.end()) return;
                (void)doc.key(sound_key::device_profile(op.device_id)).write_text(profile->label);
            },
            [&](const au::RouteStream& op) {
                // With no device, or a device not in the graph, the default route label is
                // written.
                const std::string* name =
                    op.device_id ? node_name(op.playback, *op.device_id) : nullptr;
                (void)doc.key(sound_key::stream_sink(op.stream_id))
                    .write_text(name != nullptr ? std::string_view(*name) : kDefaultRouteLabel);
            },
            [&](const au::SetStreamVolume& op) {
                (void)doc.key(sound_key::stream_volume(op.stream_id)).write_number(op.value);
            },
            [&](const au::SetStreamMuted& op) {
                (void)doc.key(sound_key::stream_muted(op.stream_id)).write_bool(op.muted);
            },
            [&](const au::ToggleDiagnostics&) { (void)key(sound_key::kAdvanced).write_bool(true); },
            [&](const au::TestChannel& op) {
                (void)key(op.left ? sound_key::kTestLeft : sound_key::kTestRight).write_bool(true);
            },
            [&](const au::ToggleMicrophoneMeter&) {
                (void)key(sound_key::kMicTest).write_bool(true);
            },
            [&](const au::SelectOutput& op) {
                // An unknown sink id writes nothing.
                if (const std::string* name = node_name(true, op.device_id)) {
                    (void)key(sound_key::kOutputDevice).write_text(*name);
                }
            },
            [&](const au::SelectInput& op) {
                if (const std::string* name = node_name(false, op.device_id)) {
                    (void)key(sound_key::kInputDevice).write_text(*name);
                }
            },
            [&](const au::RoutePlayback& op) {
                if (const std::string* name = node_name(true, op.device_id)) {
                    (void)doc.key(sound_key::stream_sink(op.stream_id)).write_text(*name);
                }
            },
            [&](const au::RouteRecording& op) {
                if (const std::string* name = node_name(false, op.device_id)) {
                    (void)doc.key(sound_key::stream_sink(op.stream_id)).write_text(*name);
                }
            },
        },
        operation);
}

// All five appliers run on every call; each compares its own keys with the state.
void SoundPane::run_appliers() {
    apply_levels();
    apply_balance_and_mono();
    apply_diagnostics();
    apply_default_devices();
    apply_streams_and_profiles();
}

bool SoundPane::may_apply(const AudioOperation& operation) const {
    // Without a status cell there is no running key to check, so every operation may act.
    if (!inbox_.status_attached()) return true;
    // Value is ignored here: a taken SetOutputVolume of 0.4 lets a volume change with another
    // value act while the request runs.
    if (current_ && same_target(current_->operation, operation) && inbox_.running(current_->key)) {
        return true;
    }
    // No key can be formed for some operations; they may not act then.
    auto key = actions::operation_key(kCommand, operation);
    return key && inbox_.running(*key);
}

bool SoundPane::requested(const AudioOperation& operation) const {
    return current_ && same_target(current_->operation, operation);
}

void SoundPane::report_completion(const AudioOperation& operation, DeviceLocalOutcome outcome) {
    // A matching request is answered under its own key, even when the operation carries another
    // value.
    if (current_ && same_target(current_->operation, operation)) {
        inbox_.answer(current_->key, std::move(outcome));
        return;
    }
    if (auto key = actions::operation_key(kCommand, operation)) {
        inbox_.answer(*key, std::move(outcome));
    }
}

void SoundPane::finish_current() {
    if (current_ && inbox_.running(current_->key)) {
        // Answers only a request no step answered yet, judged by what is in effect now.
        inbox_.answer(current_->key, unchanged_outcome(*state_, current_->operation));
    }
    current_.reset();
}

void SoundPane::start_change(std::function<AudioChange()> work, Done done) {
    const bool started = change_job_.spawn(
        [work = std::move(work)](JobTicket<AudioChange> ticket, std::stop_token) {
            std::move(ticket).publish(work());
        });
    // On success the callback waits in pending_done_ until the job's result comes in at a later
    // sync.
    if (started) {
        pending_done_ = std::move(done);
        set_waiting(true);
        return;
    }
    // The window takes no results any more: nothing can be changed from here.
    done(std::unexpected(std::string("the Sound page is closing")));
}

void SoundPane::set_status(std::string text, bool for_input) {
    (for_input ? state_->input_status_text : state_->status_text) = std::move(text);
    state_changed();
}

void SoundPane::restore_document() {
    const SoundState& state = *state_;
    mirn::collab::Document& doc = document();
    const mirn::ui::controls::ControlDocument controls(doc);
    const ObjId root = ObjId::root();
    // Rewrites a level only when it is missing or off by more than kLevelTolerance: a held 0.4005
    // against 0.4 stays, 0.402 is rewritten.
    auto number = [&](const std::string& key, float value) {
        const std::optional<double> held = doc_f64(doc, root, key);
        if (!held || std::fabs(static_cast<float>(*held) - value) > kLevelTolerance) {
            (void)controls.key(key).write_number(value);
        }
    };
    auto flag = [&](const std::string& key, bool value) {
        // A missing or non-boolean value also counts as different and is written.
        if (doc_bool(doc, root, key) != (value ? kDocTrue : kDocFalse)) {
            (void)controls.key(key).write_bool(value);
        }
    };
    auto text = [&](const std::string& key, const std::optional<std::string>& value) {
        // An unknown name writes nothing.
        if (value && doc_text(doc, root, key) != *value) (void)controls.key(key).write_text(*value);
    };
    number(std::string(sound_key::kVolume), state.output_volume);
    flag(std::string(sound_key::kMuted), state.muted);
    number(std::string(sound_key::kInputVolume), state.input_volume);
    number(std::string(sound_key::kBalance), state.balance);
    flag(std::string(sound_key::kMono), state.mono);
    text(std::string(sound_key::kOutputDevice), state.default_sink_name);
    text(std::string(sound_key::kInputDevice), state.default_source_name);
    for (const auto& [id, route] : state.stream_routes) text(sound_key::stream_sink(id), route);
    for (const auto& [id, volume] : state.stream_volumes) number(sound_key::stream_volume(id), volume);
    for (const auto& [id, muted] : state.stream_mutes) flag(sound_key::stream_muted(id), muted);
    for (const auto& [id, label] : state.card_profiles) text(sound_key::device_profile(id), label);
}

}  // namespace settings::panes::sound

namespace settings::panes::sound {

mirn::toolkit::WidgetBox SoundPane::view() const {
    // Before any reading, this visit's or the last one's, a waiting page is shown.
    if (!state_) return sound_page_waiting();
    return sound_page(*state_, document(), list_heights_);
}

}  // namespace settings::panes::sound
