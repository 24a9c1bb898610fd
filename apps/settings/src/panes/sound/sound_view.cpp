/*
 * Builds the Sound page's widget tree from a SoundState: an Output card, an Input card, an
 * optional Device capabilities card, and one section each for playing and recording applications.
 * Each control takes its value from the control document under a sound key and its action from a
 * binding helper, and a level or switch never read shows no value and gets no action. The two
 * device cards are built at once from the state, while the sound-card, codec and stream lists
 * build their rows lazily as they scroll into view. Those lists share a heap copy of the state and
 * vectors of indices into it, and their find lambdas map a control's id back to a row index.
 * sound_page_waiting stands in while the reading runs.
 */
#include "panes/sound/sound_view.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "log/log.hpp"
#include "panes/sound/sound_catalogue.hpp"
#include "panes/sound/sound_messages.hpp"
#include "panes/sound/sound_pane.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/slider.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/item_list.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::sound {
namespace {

namespace controls = mirn::ui::controls;
using mirn::media::audio::AudioStream;
using mirn::ui::widget::Row;
using mirn::ui::widget::Text;

constexpr double kButtonSpacing = 8.0;
constexpr double kActivityTextSize = 12.0;
// Wide enough for either label of the microphone test's button.
constexpr double kMeterButtonWidth = 140.0;
// Every slider spans 0 to 1, the same scale SoundState keeps its levels and balance in.
constexpr controls::SliderRange kUnitRange{0.0, 1.0, 0.0};

constexpr std::string_view kMonoHint =
    "Combines left and right across this desktop session. The session restores the physical "
    "output when you turn it off.";
constexpr std::string_view kChannelHint =
    "Plays a short, quiet tone only on the selected channel. Tests stop automatically.";
constexpr std::string_view kMeterHint =
    "The test reads an eight-second level meter in memory. It never stores audio or routes the "
    "microphone to speakers.";

// Installs a required binding; one that cannot be made leaves the control without automation.
template <class Control, class Binding>
void bind_required(Control& control, std::optional<Binding> binding, std::string_view invariant) {
    // A missing binding does not drop the control: it is still placed on the page, only inert, and
    // the warning carries the invariant text so the log says which action failed to bind.
    if (binding) {
        control.on_action(std::move(*binding));
        return;
    }
    mirn::log::warn(invariant, {{mirn::log::field::kOp, "sound_binding"}});
}

// These overloads let bind_when_read pick the slider or toggle form of "no value" at compile time.
void show_unread(controls::Slider& slider) { slider.with_value_unread(); }
void show_unread(controls::Toggle& toggle) { toggle.with_state_unread(); }

// A level or switch whose value was never read shows no value at all, rather than a fallback, and
// is not offered until a reading or a change the device took tells the value.
template <class Control, class Binding>
void bind_when_read(Control& control, bool read, std::optional<Binding> binding,
                    std::string_view invariant) {
    // The binding is discarded here, so a drag or a flip can never send a change worked out
    // against a fallback such as the output's 0.5.
    if (!read) {
        show_unread(control);
        return;
    }
    bind_required(control, std::move(binding), invariant);
}

// Keeps list order and stops at `limit`: with a limit of 3 and five devices, only the first three
// get a pair, though names_of still puts all five into the dropdown.
std::vector<LabelledId> pairs_of(const std::vector<AudioDeviceEntry>& entries, std::size_t limit) {
    std::vector<LabelledId> pairs;
    for (const auto& entry : entries) {
        if (pairs.size() == limit) break;
        pairs.emplace_back(entry.name, entry.id);
    }
    return pairs;
}

// Every entry's name in list order, uncapped, so option i is entries[i].
std::vector<std::string> names_of(const std::vector<AudioDeviceEntry>& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& entry : entries) names.push_back(entry.name);
    return names;
}

// A labelled dropdown of device names whose placeholder is the current default's name when one is
// known.
WidgetBox device_row(std::string_view label, std::string_view key, std::string_view action,
                     const std::vector<AudioDeviceEntry>& entries,
                     const std::optional<std::string>& placeholder,
                     const controls::ControlDocument& doc) {
    auto dropdown = std::make_unique<controls::Dropdown>(names_of(entries), doc.key(std::string(key)));
    dropdown->with_id(std::string(key));
    if (placeholder) dropdown->with_placeholder(*placeholder);
    const std::vector<LabelledId> pairs = pairs_of(entries, kSoundChoiceLimit);
    // Unlike bind_required, a missing binding here is not logged; the dropdown is shown without an
    // action.
    if (auto binding = sound_device_choice_binding(action, pairs)) {
        dropdown->on_action(std::move(*binding));
    }
    return labeled_control_row(label, std::move(dropdown));
}

// The slider's id is the same string as its document key.
std::unique_ptr<controls::Slider> level_slider(std::string name, std::string_view key,
                                               const controls::ControlDocument& doc) {
    auto slider = std::make_unique<controls::Slider>(std::move(name), kUnitRange,
                                                     doc.key(std::string(key)));
    slider->with_id(std::string(key));
    // A level is judged by ear while it is dragged.
    slider->with_live_changes();
    return slider;
}

// The button is always returned, bound or not; bind_required logs the invariant when the action
// cannot be bound.
std::unique_ptr<controls::Button> action_button(std::string name, std::string label,
                                                std::string_view action,
                                                std::string_view invariant) {
    auto button = std::make_unique<controls::Button>(std::move(name), std::move(label));
    bind_required(*button, sound_action_binding(action), invariant);
    return button;
}

// Lays the items out in a horizontal row kButtonSpacing apart, in the order given.
std::unique_ptr<Row> button_row(std::vector<WidgetBox> items) {
    auto row = std::make_unique<Row>();
    row->with_spacing(kButtonSpacing);
    for (WidgetBox& item : items) row->push(std::move(item));
    return row;
}

// Builds the Output card: at most one leading hint, the device picker, volume and mute, then the
// stereo-only extras and the last status line.
WidgetBox output_card(const SoundState& state, const controls::ControlDocument& doc) {
    WidgetList rows;
    // The hints are exclusive and ranked: a graph failure hides the missing session manager, which
    // in turn hides an unread level.
    if (state.graph_failure) {
        rows.push_back(hint_text(*state.graph_failure));
    } else if (!state.graph.session_manager) {
        rows.push_back(hint_text(sound_text::kNoSessionManager));
    } else if (state.level_failure && !state.volume_known) {
        rows.push_back(
            hint_text(fmt::format(fmt::runtime(sound_text::kLevelsUnread), *state.level_failure)));
    }
    // Without the session manager no device is the default, and none can be made one.
    if (state.lists.sinks.size() > 1 && state.graph.session_manager) {
        rows.push_back(device_row("Output device", sound_key::kOutputDevice, "output-device",
                                  state.lists.sinks, default_sink_name(state.lists), doc));
    }
    // Volume and mute are bound only once their values are known; until then they show as unread.
    auto volume = level_slider("settings.audio.volume", sound_key::kVolume, doc);
    bind_when_read(*volume, state.volume_known, sound_level_binding("volume"),
                   "output volume is part of the static resource contract");
    rows.push_back(labeled_control_row("Volume", std::move(volume)));
    auto mute = std::make_unique<controls::Toggle>("settings.audio.mute",
                                                   doc.key(std::string(sound_key::kMuted)));
    // The mute toggle's id is this fixed string, not its document key.
    mute->with_id("audio.mute");
    bind_when_read(*mute, state.mute_known, sound_switch_binding("muted"),
                   "output mute is part of the static resource contract");
    rows.push_back(labeled_row("Mute", std::move(mute)));

    const mirn::media::audio::AudioNode* sink = state.graph.default_sink();
    // The balance, mono and speaker-test rows need a default sink with exactly two channels: no
    // default sink, a mono sink or a six-channel sink gets none of them, whatever the capabilities
    // say.
    if (sink != nullptr && sink->channels == 2) {
        const auto& caps = state.capabilities;
        if (caps.balance) {
            auto balance = level_slider("settings.audio.balance", sound_key::kBalance, doc);
            // Balance uses bind_required, not bind_when_read: it is offered with the document's
            // value even when no reading backs it.
            bind_required(*balance, sound_level_binding("balance"),
                          "output balance is part of the static resource contract");
            rows.push_back(labeled_control_row("Balance", std::move(balance)));
        }
        if (caps.mono) {
            auto mono = std::make_unique<controls::Toggle>("settings.audio.mono",
                                                           doc.key(std::string(sound_key::kMono)));
            mono->with_id(std::string(sound_key::kMono));
            bind_required(*mono, sound_switch_binding("mono"),
                          "mono output is part of the static resource contract");
            rows.push_back(labeled_row("Mono audio", std::move(mono)));
            rows.push_back(hint_text(kMonoHint));
        }
        if (caps.channel_test) {
            // The button's label follows diagnostics_shown, and the Left and Right buttons with
            // their hint appear only while it is set.
            std::vector<WidgetBox> toggle;
            toggle.push_back(action_button(
                "settings.audio.advanced",
                state.diagnostics_shown ? "Hide speaker test" : "Test speakers…", "diagnostics",
                "audio diagnostics action is published"));
            rows.push_back(button_row(std::move(toggle)));
            if (state.diagnostics_shown) {
                std::vector<WidgetBox> channels;
                channels.push_back(action_button("settings.audio.test.left", "Left", "test-left",
                                                 "left speaker test action is published"));
                channels.push_back(action_button("settings.audio.test.right", "Right",
                                                 "test-right",
                                                 "right speaker test action is published"));
                rows.push_back(button_row(std::move(channels)));
                rows.push_back(hint_text(kChannelHint));
            }
        }
    }
    // The status line comes last, under every control of the card.
    if (state.status_text) rows.push_back(hint_text(*state.status_text));
    return card("Output", card_column(std::move(rows)));
}

// Builds the Input card: the picker by the same rule as the output's, the input level bound only
// when read, and the microphone test when it can run.
WidgetBox input_card(const SoundState& state, const controls::ControlDocument& doc) {
    WidgetList rows;
    if (state.lists.sources.size() > 1 && state.graph.session_manager) {
        rows.push_back(device_row("Input device", sound_key::kInputDevice, "input-device",
                                  state.lists.sources, default_source_name(state.lists), doc));
    }
    auto level = level_slider("settings.audio.input_volume", sound_key::kInputVolume, doc);
    bind_when_read(*level, state.input_known, sound_level_binding("input-volume"),
                   "input volume is part of the static resource contract");
    rows.push_back(labeled_control_row("Input level", std::move(level)));
    // The test row needs both the runtime's meter capability and a default source in the graph.
    const bool meter_shown =
        state.capabilities.microphone_meter && state.graph.default_source() != nullptr;
    if (meter_shown) {
        // The level is shown as a rounded percentage: 0.437 gives lround(43.7) = 44, "Input
        // activity: 44%"; the cast gives fmt a plain integer type.
        std::string activity =
            state.meter_running
                ? fmt::format("Input activity: {}%",
                              static_cast<long long>(std::lround(state.microphone_level * 100.0F)))
                : std::string("Microphone test records no audio");
        auto text = std::make_unique<Text>(std::move(activity));
        text->with_size(kActivityTextSize);
        // The button stays where it was pressed while its label and the level beside it change:
        // at the row's end, as wide for "Stop test" as for "Test microphone".
        auto test = action_button("settings.audio.mic_test",
                                  state.meter_running ? "Stop test" : "Test microphone",
                                  "microphone-meter", "microphone meter action is published");
        // The minimum width holds the button's size fixed as its label switches between the two
        // texts.
        test->style().min_width = mirn::ui::layout::Dimension::points(kMeterButtonWidth);
        std::vector<WidgetBox> items;
        items.push_back(std::move(text));
        items.push_back(mirn::ui::widget::Spacer::flexible());
        items.push_back(std::move(test));
        rows.push_back(button_row(std::move(items)));
        // With the test shown, its result sits between the test row and the hint.
        if (state.input_status_text) rows.push_back(hint_text(*state.input_status_text));
        rows.push_back(hint_text(kMeterHint));
    } else if (state.input_status_text) {
        rows.push_back(hint_text(*state.input_status_text));
    }
    return card("Input", card_column(std::move(rows)));
}

using Shown = std::shared_ptr<const SoundState>;
using Heights = std::shared_ptr<mirn::ui::widget::LazyColumn::Heights>;

// The number that follows `prefix` in a control's id ("audio.profile.42", "audio.stream.7.sink.dd").
std::optional<std::uint32_t> id_number(std::string_view id, std::string_view prefix) {
    // Parses the digits right after the prefix and ignores what follows: "audio.stream.7.sink.dd"
    // with prefix "audio.stream." gives 7.
    if (!id.starts_with(prefix)) return std::nullopt;
    id.remove_prefix(prefix.size());
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    // No digits after the prefix ("audio.stream.x") leaves end at the start, and a number above
    // the uint32 range sets an error; both give none.
    if (error != std::errc() || end == id.data()) return std::nullopt;
    return number;
}

// The device's profiles a person can choose; none when it offers fewer than two.
std::vector<LabelledId> offered_profiles(const mirn::media::audio::AudioDevice& device) {
    // Only available profiles count, each kept as its label and its profile index.
    std::vector<LabelledId> profiles;
    for (const auto& profile : device.profiles) {
        if (profile.available) profiles.emplace_back(profile.label, profile.index);
    }
    // A card with a single choice is left out entirely, since profile_list drops devices for which
    // this returns empty.
    if (profiles.size() < 2) profiles.clear();
    return profiles;
}

WidgetBox profile_block(const mirn::media::audio::AudioDevice& device,
                        const controls::ControlDocument& doc) {
    // Seeds the options from the offered profiles, in the device's order.
    std::vector<LabelledId> profiles = offered_profiles(device);
    std::vector<std::string> options;
    for (const auto& [label, index] : profiles) options.push_back(label);
    std::string placeholder = "Choose a profile";
    // The placeholder scans all profiles, not only the offered ones, so an active profile that is
    // unavailable still names itself; without an active profile it asks for a choice.
    if (device.active_profile) {
        for (const auto& profile : device.profiles) {
            if (profile.index == *device.active_profile) placeholder = profile.label;
        }
    }
    auto dropdown = std::make_unique<controls::Dropdown>(
        std::move(options), doc.key(sound_key::device_profile(device.id)));
    dropdown->with_id(fmt::format("audio.profile.{}", device.id));
    dropdown->with_placeholder(std::move(placeholder));
    // The cap applies after the options are built: every available label is listed, but only the
    // first kSoundProfileLimit reach the binding.
    if (profiles.size() > kSoundProfileLimit) profiles.resize(kSoundProfileLimit);
    bind_required(*dropdown, audio_device_profile_binding(device.id, profiles),
                  "visible audio profiles form a bounded resource action");
    return item_block(device.name, described_control_row(device.name, "PipeWire device profile",
                                                         std::move(dropdown)));
}

// The sound cards a person can choose a profile of, each built as it comes into view.
ItemList profile_list(const Shown& shown, mirn::collab::Document& document, Heights heights) {
    // Indices into graph.devices of the cards with at least two available profiles, computed once
    // and shared by the row and find lambdas; the shared state copy keeps those indices valid.
    auto offering = std::make_shared<std::vector<std::size_t>>();
    for (std::size_t i = 0; i < shown->graph.devices.size(); ++i) {
        if (!offered_profiles(shown->graph.devices[i]).empty()) offering->push_back(i);
    }
    return {
        .count = offering->size(),
        .row = [shown, offering, &document](std::size_t index) {
            return profile_block(shown->graph.devices[(*offering)[index]],
                                 controls::ControlDocument(document));
        },
        .find = [shown, offering](std::string_view id) -> std::optional<std::size_t> {
            // Maps an id such as "audio.profile.42" to the row of device 42, matching the id
            // profile_block gives its dropdown.
            const std::optional<std::uint32_t> device = id_number(id, "audio.profile.");
            if (!device) return std::nullopt;
            for (std::size_t i = 0; i < offering->size(); ++i) {
                if (shown->graph.devices[(*offering)[i]].id == *device) return i;
            }
            return std::nullopt;
        },
        .heights = std::move(heights),
        .spacing = kCardRowSpacing,
    };
}

// The codec of each output that tells one: texts, no control leads to them.
ItemList codec_list(const Shown& shown, Heights heights) {
    // Indices of the sinks that report a codec; the others get no row.
    auto telling = std::make_shared<std::vector<std::size_t>>();
    for (std::size_t i = 0; i < shown->graph.sinks.size(); ++i) {
        if (shown->graph.sinks[i].codec) telling->push_back(i);
    }
    return {
        .count = telling->size(),
        .row = [shown, telling](std::size_t index) {
            const auto& sink = shown->graph.sinks[(*telling)[index]];
            return value_row(fmt::format("{} codec", sink.display_name), *sink.codec);
        },
        .find = [](std::string_view) { return std::optional<std::size_t>(); },
        .heights = std::move(heights),
        .spacing = kCardRowSpacing,
    };
}

// Assembles the capabilities card from the profile and codec lists; when neither adds a row the
// card is left out and the caller skips it.
std::optional<WidgetBox> capabilities_card(const Shown& shown, mirn::collab::Document& document,
                                           const SoundListHeights& heights) {
    const auto& graph = shown->graph;
    WidgetList rows;
    push_item_list(rows, profile_list(shown, document, heights.profiles), "sound card",
                   read_whole(graph.devices.size()));
    push_item_list(rows, codec_list(shown, heights.codecs), "output");
    if (rows.empty()) return std::nullopt;
    return card("Device capabilities", card_column(std::move(rows)));
}

WidgetBox stream_block(const SoundState& state, const AudioStream& stream,
                       const std::vector<std::string>& options,
                       const std::vector<LabelledId>& pairs, const controls::ControlDocument& doc) {
    // The stream's label is what every binding in the block receives; the block's own title is
    // built from the name and description below.
    const std::string label = stream.label();
    // The stream's block, which every control in it says: the application, and what it plays
    // or records (one application may do both).
    const std::string item = stream.description && !stream.description->empty()
                                 ? stream.name + ", " + *stream.description
                                 : stream.name;
    WidgetList rows;
    const std::string route_key = sound_key::stream_sink(stream.id);
    // The options are the default-route label followed by every device of the stream's direction,
    // so option i + 1 is entry i.
    auto route = std::make_unique<controls::Dropdown>(options, doc.key(route_key));
    route->with_id(sound_key::stream_route_list(stream.id));
    // The placeholder names the stream's current route as stream_route_label works it out,
    // "Default" included.
    route->with_placeholder(stream_route_label(state.graph, stream));
    bind_required(*route, audio_stream_route_binding(stream.id, stream.playback, label, pairs),
                  "visible stream routes form a bounded resource action");
    rows.push_back(described_control_row(stream.name, stream.description.value_or(""),
                                         std::move(route)));
    const std::string volume_key = sound_key::stream_volume(stream.id);
    auto volume = level_slider("settings.audio.volume", volume_key, doc);
    // The control ids add ".sl" and ".tg" to the document keys, so a slider and a toggle never
    // share an id with their key.
    volume->with_id(volume_key + ".sl");
    // Volume waits for a known value, while mute is always bound: the state keeps no known set for
    // stream mutes.
    bind_when_read(*volume, state.stream_volumes_known.contains(stream.id),
                   audio_stream_volume_binding(stream.id, stream.playback, label),
                   "stream volume is part of its resource contract");
    rows.push_back(labeled_control_row("Volume", std::move(volume)));
    const std::string muted_key = sound_key::stream_muted(stream.id);
    auto mute = std::make_unique<controls::Toggle>("settings.audio.mute", doc.key(muted_key));
    mute->with_id(muted_key + ".tg");
    bind_required(*mute, audio_stream_mute_binding(stream.id, stream.playback, label),
                  "stream mute is part of its resource contract");
    rows.push_back(labeled_row("Mute", std::move(mute)));
    return item_block(item, card_column(std::move(rows)));
}

// The streams of one direction, each block built as it comes into view: every stream the
// reading kept is reached by the wheel, the keyboard and its controls' ids.
ItemList stream_list(const Shown& shown, bool playback, mirn::collab::Document& document,
                     Heights heights) {
    // The options and pairs are built once per list and shared by every row; pairs stop at
    // kSoundRouteDeviceLimit while options list every device.
    const auto& entries = playback ? shown->lists.sinks : shown->lists.sources;
    auto options = std::make_shared<std::vector<std::string>>(
        std::vector<std::string>{std::string(kDefaultRouteLabel)});
    for (const auto& entry : entries) options->push_back(entry.name);
    auto pairs = std::make_shared<const std::vector<LabelledId>>(
        pairs_of(entries, kSoundRouteDeviceLimit));
    // The stream vector is chosen anew on each call from the shared copy, which the lambda keeps
    // alive by capturing it by value.
    const auto streams = [shown, playback]() -> const std::vector<AudioStream>& {
        return playback ? shown->graph.playback_streams : shown->graph.recording_streams;
    };
    return {
        .count = streams().size(),
        .row = [shown, streams, options, pairs, &document](std::size_t index) {
            return stream_block(*shown, streams()[index], *options, *pairs,
                                controls::ControlDocument(document));
        },
        .find = [streams](std::string_view id) -> std::optional<std::size_t> {
            // An id such as "audio.stream.7…" finds the row of stream 7 by searching the streams
            // in order.
            const std::optional<std::uint32_t> stream = id_number(id, "audio.stream.");
            if (!stream) return std::nullopt;
            for (std::size_t i = 0; i < streams().size(); ++i) {
                if (streams()[i].id == *stream) return i;
            }
            return std::nullopt;
        },
        .heights = std::move(heights),
        .spacing = kCardRowSpacing,
    };
}

WidgetBox stream_section(const Shown& shown, bool playback, mirn::collab::Document& document,
                         Heights heights) {
    // A graph failure is checked first: streams come only from the graph, so none are claimed
    // while it cannot be read.
    const std::string_view title = playback ? "Applications" : "Recording";
    // The streams come with the graph: while it cannot be read, none is known to play or record.
    if (shown->graph_failure) return card(title, hint_text(sound_text::kStreamsUnread));
    const auto& streams = playback ? shown->graph.playback_streams : shown->graph.recording_streams;
    // An empty direction gets a sentence in place of an empty list.
    if (streams.empty()) {
        return card(title, hint_text(playback ? "No applications are playing audio."
                                              : "No applications are recording."));
    }
    WidgetList rows;
    push_item_list(rows, stream_list(shown, playback, document, std::move(heights)),
                   playback ? "playing stream" : "recording stream", read_whole(streams.size()));
    return card(title, card_column(std::move(rows)));
}

}  // namespace

// A single Output card with a reading message, shown until the first SoundState is ready.
mirn::toolkit::WidgetBox sound_page_waiting() {
    WidgetList waiting;
    waiting.push_back(card("Output", hint_text("Reading the audio devices…")));
    return page_column(std::move(waiting));
}

mirn::toolkit::WidgetBox sound_page(const SoundState& state, mirn::collab::Document& document,
                                    const SoundListHeights& heights) {
    // One document wrapper serves the two device cards; the lazy lists make their own per row.
    const controls::ControlDocument doc(document);
    WidgetList cards;
    // Without the audio server there is nothing to show or change: levels and switches would be
    // made up.
    if (state.graph_failure && state.lists.sinks.empty() && state.lists.sources.empty()) {
        WidgetList rows;
        rows.push_back(hint_text(*state.graph_failure));
        // Both status lines, output first, still appear under the failure so a pressed control's
        // outcome is not lost.
        for (const auto* status : {&state.status_text, &state.input_status_text}) {
            if (*status) rows.push_back(hint_text(**status));
        }
        cards.push_back(card("Output", card_column(std::move(rows))));
        return page_column(std::move(cards));
    }
    cards.push_back(output_card(state, doc));
    cards.push_back(input_card(state, doc));
    // The lists' rows are built long after this returns, as they come into view: they read a
    // copy of their own.
    const Shown shown = std::make_shared<const SoundState>(state);
    // The capabilities card is added only when one of its lists has rows.
    if (auto capabilities = capabilities_card(shown, document, heights)) {
        cards.push_back(std::move(*capabilities));
    }
    // Each section gets its own stored heights, so a rebuilt page places its rows where the last
    // one did.
    cards.push_back(stream_section(shown, true, document, heights.playback));
    cards.push_back(stream_section(shown, false, document, heights.recording));
    return page_column(std::move(cards));
}

}  // namespace settings::panes::sound
