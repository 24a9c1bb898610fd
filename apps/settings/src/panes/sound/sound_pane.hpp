#pragma once

// The Sound section's pane: output and input devices and levels, balance and mono, the speaker
// and microphone tests, sound-card profiles and the applications' streams. Its controls change
// nothing themselves: each is bound to an action of the Sound resource, whose operation the
// executor hands back here. The pane writes the request into its control document, and five
// appliers compare the document with what is in effect and carry out the difference. Every
// device call runs as a job; a request ends when its job's result arrives, and every request
// taken is answered. UI thread only.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "media/audio_runtime.hpp"
#include "operation_state/operation_state.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/job_stream.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/preference_saves.hpp"
#include "panes/sound/audio_backend.hpp"
#include "panes/sound/sound_state.hpp"
#include "panes/sound/sound_view.hpp"
#include "payloads/payload.hpp"

namespace settings::panes::sound {

// Control-document keys; "{}" takes a stream or card id.
namespace sound_key {
inline constexpr std::string_view kVolume = "audio.volume";
inline constexpr std::string_view kMuted = "audio.muted";
inline constexpr std::string_view kInputVolume = "audio.input_volume";
inline constexpr std::string_view kBalance = "audio.balance";
inline constexpr std::string_view kMono = "audio.mono";
inline constexpr std::string_view kOutputDevice = "audio.output_device";
inline constexpr std::string_view kInputDevice = "audio.input_device";
inline constexpr std::string_view kAdvanced = "audio.advanced";
inline constexpr std::string_view kTestLeft = "audio.test.left";
inline constexpr std::string_view kTestRight = "audio.test.right";
inline constexpr std::string_view kMicTest = "audio.mic_test";
std::string stream_sink(std::uint32_t stream_id);
// The id of the stream's route list on the page, which keeps its value under stream_sink.
std::string stream_route_list(std::uint32_t stream_id);
std::string stream_volume(std::uint32_t stream_id);
std::string stream_muted(std::uint32_t stream_id);
std::string device_profile(std::uint32_t card_id);
}  // namespace sound_key

class SoundPane final : public OperationPane<actions::AudioOperation> {
  public:
    // How often a running test or meter is looked at while nothing else wakes the window.
    static constexpr std::chrono::milliseconds kTestTick{100};
    static constexpr std::chrono::seconds kMeterLength{8};

    // Shows what the last Sound page showed at once, and starts reading the device on a worker.
    // The page then follows the audio server's own changes for as long as it is shown; where
    // there is no server to tell them, it follows the files the graph is read from.
    explicit SoundPane(AudioBackend backend = default_audio_backend());
    ~SoundPane() override;

    std::string_view type_name() const override { return "settings::panes::audio::AudioPane"; }
    std::string_view widget_name() const override { return "AudioPane"; }
    // A running test or meter is looked at every 100 ms; an idle page asks for nothing.
    std::optional<mirn::toolkit::Deadline> next_wake_deadline() const override;

    // What the page shows; none until a reading arrived, this visit's or the last one's.
    const std::optional<SoundState>& state() const { return state_; }
    // Whether what the page shows was read during this visit; requests wait until it was.
    bool reading_current() const { return reading_current_; }

  private:
    using Request = TakenOperation<actions::AudioOperation>;
    using Done = std::function<void(const AudioChange&)>;
    // A report of the graph with the version of the device it was read from: the checks take
    // it for the device as it is only while the device has not moved on since.
    struct Report {
        mirn::media::audio::GraphReading graph;
        std::string read_from;
    };

    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    void adopt_reading(SoundReading reading);
    // Takes what the audio server reported since the last sync, when no change is in flight.
    void follow_server();
    void follow(Report report);
    // Shows `next`, moving the control document along, and keeps it for the next visit.
    void show(SoundState next);
    // The balance and mono output another program stored.
    void show_stored_prefs(AudioPrefs stored);
    // Until the first reading is in, what another program stored is read again after it.
    bool holds_unsaved_change() const override { return change_pending() || !reading_current_; }
    void watch_tests();
    void seed_document();
    void write_request(const actions::AudioOperation& operation);

    void run_appliers();
    void apply_levels();
    void apply_balance_and_mono();
    void apply_diagnostics();
    void apply_default_devices();
    void apply_streams_and_profiles();
    void apply_default_device(bool output);
    void apply_stream(const mirn::media::audio::AudioStream& stream);
    void apply_profile(const mirn::media::audio::AudioDevice& card);
    void press_channel_test(bool left);
    void press_microphone_test();
    // Saves the audio section with `change` made; the failure text when it cannot be saved.
    // Changes the stored section under the document's lock; answers it as stored afterwards.
    static std::expected<AudioPrefs, std::string> save_audio_prefs(
        const std::function<void(AudioPrefs&)>& change);
    // Saves at once while the preferences are free, else on the settings store's writer, which
    // waits for another program's lock; `done` takes the section as stored, or the failure, at
    // once or at a later sync. Counts as a change in flight until then.
    using SavedDone = std::function<void(const std::expected<AudioPrefs, std::string>&)>;
    void save_audio_prefs_then(std::function<void(AudioPrefs&)> change, SavedDone done);
    // Answers a balance or mono request (true) by saving it, whatever the page shows; false for
    // any other request.
    bool save_preference_request(const Request& request);

    // Runs `work` on a worker; `done` takes its result at a later sync. One at a time.
    void start_change(std::function<AudioChange()> work, Done done);
    bool change_pending() const { return pending_done_ != nullptr || saves_.pending(); }
    // The request in hand once no change is in flight: answered as unchanged unless a step
    // answered it.
    void finish_current();

    // Whether the operation may act now: always without the status cell; else while it is the
    // request taken (same variant and target) or exactly the operation running.
    bool may_apply(const actions::AudioOperation& operation) const;
    // Whether the request in hand is one of `operation`'s kind and target.
    bool requested(const actions::AudioOperation& operation) const;
    // Publishes the outcome under the taken request's key when the operation is that request,
    // else under the operation's own key, while it runs.
    void report_completion(const actions::AudioOperation& operation, DeviceLocalOutcome outcome);
    // Writes what is in effect under every key that says otherwise.
    void restore_document();
    void set_status(std::string text, bool for_input = false);

    AudioBackend backend_;
    JobSlot<SoundReading> reading_job_;
    // The server's own reports, or the graph read again after its files changed.
    JobChannel<Report> reports_;
    std::unique_ptr<mirn::media::audio::GraphWatch> watch_;
    // The newest report not shown yet: it waits while a change is in flight.
    std::optional<Report> unshown_;
    bool reading_current_ = false;
    JobSlot<AudioChange> change_job_;
    Done pending_done_;
    PreferenceSaves<std::expected<AudioPrefs, std::string>> saves_;
    std::optional<Request> current_;
    std::optional<SoundState> state_;
    SoundListHeights list_heights_;
    std::unique_ptr<mirn::media::audio_runtime::ChannelTest> channel_test_;
    std::unique_ptr<mirn::media::audio_runtime::MicrophoneMeter> meter_;
    bool document_seeded_ = false;
};

// The pane with the cells its row hands it.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::sound
