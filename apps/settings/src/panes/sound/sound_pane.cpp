#include "panes/sound/sound_pane.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "panes/sound/sound_catalogue.hpp"
#include "panes/sound/sound_messages.hpp"
#include "panes/sound/sound_operations.hpp"
#include "panes/sound/sound_view.hpp"
#include "payloads/command_of.hpp"
#include "payloads/operation_key.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/overloaded.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::sound {

namespace sound_key {
std::string stream_sink(std::uint32_t id) { return fmt::format("audio.stream.{}.sink", id); }
std::string stream_volume(std::uint32_t id) { return fmt::format("audio.stream.{}.volume", id); }
std::string stream_muted(std::uint32_t id) { return fmt::format("audio.stream.{}.muted", id); }
std::string device_profile(std::uint32_t id) { return fmt::format("audio.device.{}.profile", id); }
}  // namespace sound_key

namespace {

namespace au = actions::audio;
using actions::AudioOperation;
using mirn::collab::ObjId;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kCommand = actions::command::kAudioOperation;

}  // namespace

SoundPane::SoundPane(AudioBackend backend, std::chrono::milliseconds refresh_interval)
    : backend_(std::move(backend)), refresh_interval_(refresh_interval) {
    reading_job_.spawn([backend = backend_](JobTicket<SoundReading> ticket, std::stop_token) {
        std::move(ticket).publish(read_sound(backend));
    });
    last_refresh_ = Clock::now();
    set_waiting(true);
}

SoundPane::~SoundPane() = default;

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    auto pane = std::make_unique<SoundPane>();
    pane->with_operation_cells(inputs);
    return pane;
}

std::optional<mirn::toolkit::Deadline> SoundPane::next_wake_deadline() const {
    std::optional<mirn::toolkit::Deadline> deadline = Pane::next_wake_deadline();
    if (!channel_test_ && !meter_) return deadline;
    const mirn::toolkit::Deadline tick = mirn::toolkit::Deadline::from(Clock::now() + kTestTick);
    if (!deadline || tick.time_point() < deadline->time_point()) return tick;
    return deadline;
}

void SoundPane::sync_state(mirn::toolkit::SyncContext&) {
    if (auto reading = reading_job_.poll()) adopt_reading(std::move(*reading));
    inbox_.collect();
    if (!state_) return;

    if (auto graph = refresh_job_.poll()) {
        if (*graph) {
            if (state_->graph_failure) {
                state_->graph_failure.reset();
                state_changed();
            }
            adopt_graph(std::move(**graph));
        } else if (state_->graph_failure != graph->error()) {
            state_->graph_failure = std::move(graph->error());
            state_changed();
        }
    }
    if (auto result = change_job_.poll()) {
        Done done = std::exchange(pending_done_, nullptr);
        done(*result);
        finish_current();
    }
    if (saves_.pending()) {
        saves_.deliver();
        if (!change_pending()) finish_current();
    }
    watch_tests();
    refresh_graph();
    if (!document_seeded_) seed_document();

    if (!change_pending()) {
        if (auto request = inbox_.next(); request && save_preference_request(*request)) {
            // Answered: the preference is stored.
        } else if (request) {
            current_ = std::move(*request);
            write_request(current_->operation);
            run_appliers();
            if (!change_pending()) {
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
            if (running != nullptr && running->key.starts_with(kCommand)) run_appliers();
        }
    }
    set_waiting(change_pending() || refresh_job_.is_active());
    // The graph is enumerated again then, with or without input: a new stream shows by itself.
    wake_at(refresh_job_.is_active() ? std::nullopt
                                     : std::optional(last_refresh_ + refresh_interval_));
}

void SoundPane::adopt_reading(SoundReading reading) {
    SoundState state;
    state.graph = std::move(reading.graph);
    state.lists = std::move(reading.lists);
    state.default_sink_name = default_sink_name(state.lists);
    state.default_source_name = default_source_name(state.lists);
    state.capabilities = reading.capabilities;
    state.output_volume = reading.output_volume;
    state.muted = reading.muted;
    state.volume_known = reading.output_read;
    state.mute_known = reading.output_read;
    state.input_volume = reading.input_volume;
    state.input_known = reading.input_read;
    state.balance = reading.prefs.balance;
    state.graph_failure = std::move(reading.graph_failure);
    state.level_failure = std::move(reading.level_failure);
    state.mono = reading.prefs.mono_output;
    state_ = std::move(state);
    last_refresh_ = Clock::now();
    state_changed();
}

void SoundPane::watch_tests() {
    SoundState& state = *state_;
    if (channel_test_ && !channel_test_->is_running()) {
        channel_test_.reset();
        state.channel_test_running = false;
        set_status(std::string(sound_text::kSpeakerTestFinished));
    }
    if (meter_) {
        const float level = meter_->level();
        if (std::fabs(level - state.microphone_level) >= 0.02F) {
            state.microphone_level = level;
            state_changed();
        }
        if (!meter_->is_running()) {
            meter_.reset();
            state.meter_running = false;
            set_status(std::string(sound_text::kMicrophoneFinished));
        }
    }
}

void SoundPane::refresh_graph() {
    if (refresh_job_.is_active() || Clock::now() - last_refresh_ < refresh_interval_) return;
    last_refresh_ = Clock::now();
    using Enumerated = std::expected<mirn::media::audio::AudioGraph, std::string>;
    refresh_job_.spawn([enumerator = backend_.enumerator](JobTicket<Enumerated> ticket,
                                                          std::stop_token) {
        auto graph = enumerator->enumerate();
        std::move(ticket).publish(graph ? Enumerated(std::move(*graph))
                                        : Enumerated(std::unexpect, std::move(graph.error().message)));
    });
}

void SoundPane::adopt_graph(mirn::media::audio::AudioGraph graph) {
    SoundState& state = *state_;
    if (graph.topology_signature() == state.graph.topology_signature()) return;
    auto present = [&](std::uint32_t id) { return find_stream(graph, id) != nullptr; };
    std::erase_if(state.seeded_streams, [&](std::uint32_t id) { return !present(id); });
    std::erase_if(state.stream_routes, [&](const auto& entry) { return !present(entry.first); });
    std::erase_if(state.stream_volumes, [&](const auto& entry) { return !present(entry.first); });
    std::erase_if(state.stream_volumes_known, [&](std::uint32_t id) { return !present(id); });
    std::erase_if(state.stream_mutes, [&](const auto& entry) { return !present(entry.first); });
    channel_test_.reset();
    meter_.reset();
    state.channel_test_running = false;
    state.meter_running = false;
    state.lists = device_lists_from_graph(graph);
    state.graph = std::move(graph);
    // A new stream gets its entries now, before any request for it is written.
    if (document_seeded_) {
        for (const auto* list : {&state.graph.playback_streams, &state.graph.recording_streams}) {
            for (const auto& stream : *list) {
                if (!state.seeded_streams.contains(stream.id)) seed_stream(stream);
            }
        }
    }
    state_changed();
}

void SoundPane::seed_document() {
    SoundState& state = *state_;
    const mirn::ui::controls::ControlDocument doc(document());
    auto key = [&](std::string_view k) { return doc.key(std::string(k)); };
    (void)key(sound_key::kVolume).write_number(state.output_volume);
    (void)key(sound_key::kMuted).write_bool(state.muted);
    (void)key(sound_key::kBalance).write_number(std::clamp(state.balance, 0.0F, 1.0F));
    (void)key(sound_key::kMono).write_bool(state.mono);
    for (std::string_view press : {sound_key::kAdvanced, sound_key::kTestLeft, sound_key::kTestRight,
                                   sound_key::kMicTest}) {
        (void)key(press).write_bool(false);
    }
    (void)key(sound_key::kInputVolume).write_number(state.input_volume);
    if (state.default_sink_name) (void)key(sound_key::kOutputDevice).write_text(*state.default_sink_name);
    if (state.default_source_name) {
        (void)key(sound_key::kInputDevice).write_text(*state.default_source_name);
    }
    for (const auto& card : state.graph.devices) {
        if (!card.active_profile) continue;
        auto profile = std::ranges::find(card.profiles, *card.active_profile,
                                         &mirn::media::audio::AudioProfile::index);
        if (profile == card.profiles.end()) continue;
        (void)doc.key(sound_key::device_profile(card.id)).write_text(profile->label);
        state.card_profiles[card.id] = profile->label;
    }
    // The streams are seeded with the document, so that a first request for one is never
    // overwritten by its seeding.
    for (const auto* list : {&state.graph.playback_streams, &state.graph.recording_streams}) {
        for (const auto& stream : *list) seed_stream(stream);
    }
    document_seeded_ = true;
}

void SoundPane::seed_stream(const mirn::media::audio::AudioStream& stream) {
    SoundState& state = *state_;
    const mirn::ui::controls::ControlDocument doc(document());
    const std::string route = stream_route_label(state.graph, stream);
    const float volume = stream.volume.value_or(1.0F);
    (void)doc.key(sound_key::stream_sink(stream.id)).write_text(route);
    (void)doc.key(sound_key::stream_volume(stream.id)).write_number(volume);
    (void)doc.key(sound_key::stream_muted(stream.id)).write_bool(stream.muted);
    state.stream_routes[stream.id] = route;
    state.stream_volumes[stream.id] = volume;
    if (stream.volume) state.stream_volumes_known.insert(stream.id);
    state.stream_mutes[stream.id] = stream.muted;
    state.seeded_streams.insert(stream.id);
}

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
                const mirn::media::audio::AudioDevice* card = graph.device_by_id(op.device_id);
                if (card == nullptr) return;
                auto profile = std::ranges::find(card->profiles, op.profile_index,
                                                 &mirn::media::audio::AudioProfile::index);
                if (profile == card->profiles.end()) return;
                (void)doc.key(sound_key::device_profile(op.device_id)).write_text(profile->label);
            },
            [&](const au::RouteStream& op) {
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

void SoundPane::run_appliers() {
    apply_levels();
    apply_balance_and_mono();
    apply_diagnostics();
    apply_default_devices();
    apply_streams_and_profiles();
}

bool SoundPane::may_apply(const AudioOperation& operation) const {
    if (!inbox_.status_attached()) return true;
    if (current_ && same_target(current_->operation, operation) && inbox_.running(current_->key)) {
        return true;
    }
    auto key = actions::operation_key(kCommand, operation);
    return key && inbox_.running(*key);
}

bool SoundPane::requested(const AudioOperation& operation) const {
    return current_ && same_target(current_->operation, operation);
}

void SoundPane::report_completion(const AudioOperation& operation, DeviceLocalOutcome outcome) {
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
        inbox_.answer(current_->key, unchanged_outcome(*state_, current_->operation));
    }
    current_.reset();
}

void SoundPane::start_change(std::function<AudioChange()> work, Done done) {
    const bool started = change_job_.spawn(
        [work = std::move(work)](JobTicket<AudioChange> ticket, std::stop_token) {
            std::move(ticket).publish(work());
        });
    if (started) {
        pending_done_ = std::move(done);
        set_waiting(true);
        return;
    }
    // The window takes no results any more: nothing can be changed from here.
    done(std::unexpected(std::string("the Sound page is closing")));
}

void SoundPane::set_status(std::string text) {
    state_->status_text = std::move(text);
    state_changed();
}

void SoundPane::restore_document() {
    const SoundState& state = *state_;
    mirn::collab::Document& doc = document();
    const mirn::ui::controls::ControlDocument controls(doc);
    const ObjId root = ObjId::root();
    auto number = [&](const std::string& key, float value) {
        const std::optional<double> held = doc_f64(doc, root, key);
        if (!held || std::fabs(static_cast<float>(*held) - value) > kLevelTolerance) {
            (void)controls.key(key).write_number(value);
        }
    };
    auto flag = [&](const std::string& key, bool value) {
        if (doc_bool(doc, root, key) != (value ? kDocTrue : kDocFalse)) {
            (void)controls.key(key).write_bool(value);
        }
    };
    auto text = [&](const std::string& key, const std::optional<std::string>& value) {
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
    if (!state_) return sound_page_waiting();
    return sound_page(*state_, document());
}

}  // namespace settings::panes::sound
