#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bounded_command/async_command.hpp"
#include "bounded_command/child_process.hpp"
#include "bounded_command/program_lookup.hpp"
#include "media/audio_signal.hpp"
#include "media/pipewire.hpp"

// The speaker test plays a tone the program makes, handed to "pw-cat" through its standard
// input; the microphone meter reads the default source through "pw-cat --record" on a pipe and
// measures it here. Nothing is written to a file, and no recording outlives the meter.
namespace mirn::media::pipewire {
namespace {

using audio::Error;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kPlayer = "pw-cat";
// Time for the player to connect and drain after the tone itself.
constexpr std::chrono::seconds kPlaybackSlack{4};
// One level per 50 ms of sound.
constexpr std::size_t kMeterBlock = audio_signal::kMeterRate / 20;

std::string own_stream_properties() { return "{ " + std::string(kOwnStreamProperty) + " = true }"; }

class PlayedChannelTest final : public audio_runtime::ChannelTest {
  public:
    explicit PlayedChannelTest(mirn::bounded_command::AsyncCommand player)
        : player_(std::move(player)) {}
    bool is_running() const override { return !player_.try_wait().has_value(); }

  private:
    mirn::bounded_command::AsyncCommand player_;
};

// Reads the recorder's samples on a thread of its own until the time is up or the meter is
// dropped, keeping only the latest level.
class RecordedMeter final : public audio_runtime::MicrophoneMeter {
  public:
    RecordedMeter(mirn::bounded_command::ChildProcess recorder, std::chrono::milliseconds duration)
        : recorder_(std::move(recorder)),
          reader_(
              [this, end = Clock::now() + duration](std::stop_token stop) { read(stop, end); }) {}
    ~RecordedMeter() override {
        reader_.request_stop();
        if (reader_.joinable()) reader_.join();
    }
    bool is_running() const override { return running_.load(); }
    float level() const override { return running_.load() ? level_.load() : 0.0F; }

  private:
    void read(const std::stop_token& stop, Clock::time_point end) {
        std::vector<std::int16_t> block;
        block.reserve(kMeterBlock);
        std::string pending;
        char buffer[4096];
        while (!stop.stop_requested() && Clock::now() < end) {
            pollfd fds[2] = {{recorder_.output().get(), POLLIN, 0},
                             {recorder_.error_output().get(), POLLIN, 0}};
            const int ready = ::poll(fds, 2, 50);
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) continue;
            if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
                // The recorder's own messages are not kept; reading them keeps it from stalling.
                (void)::read(fds[1].fd, buffer, sizeof(buffer));
            }
            if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) continue;
            const ssize_t got = ::read(fds[0].fd, buffer, sizeof(buffer));
            if (got == 0) break;
            if (got < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            std::size_t used = 0;
            for (; used + 1 < pending.size(); used += 2) {
                const auto low = static_cast<unsigned char>(pending[used]);
                const auto high = static_cast<unsigned char>(pending[used + 1]);
                block.push_back(static_cast<std::int16_t>(low | (high << 8)));
                if (block.size() == kMeterBlock) {
                    level_.store(audio_signal::level_of(block));
                    block.clear();
                }
            }
            pending.erase(0, used);
        }
        recorder_.kill_group();
        (void)recorder_.reap();
        running_.store(false);
    }

    mirn::bounded_command::ChildProcess recorder_;
    std::atomic<bool> running_{true};
    std::atomic<float> level_{0.0F};
    std::jthread reader_;
};

bool player_installed() { return mirn::bounded_command::find_program_on_path(kPlayer).has_value(); }

}  // namespace

audio_runtime::Capabilities capabilities() {
    audio_runtime::Capabilities caps;
    if (!require_server() || !player_installed()) return caps;
    // Balance and mono are the page's preferences; PipeWire is not asked to apply them.
    caps.channel_test = true;
    caps.microphone_meter = true;
    return caps;
}

std::expected<std::unique_ptr<audio_runtime::ChannelTest>, Error> start_channel_test(
    const std::string& node_name, bool left) {
    if (auto server = require_server(); !server) return std::unexpected(server.error());
    mirn::bounded_command::Command command{std::string(kPlayer),
                                           {"--playback", "--target", node_name, "--media-role",
                                            "Test", "-P", own_stream_properties(), "-"}};
    const auto length = audio_runtime::kChannelTestLength;
    auto player = mirn::bounded_command::spawn_prepared(
        std::move(command), audio_signal::channel_tone_wav(left, length),
        mirn::bounded_command::kDefaultOutputLimit,
        std::chrono::duration_cast<std::chrono::milliseconds>(length + kPlaybackSlack));
    if (!player)
        return std::unexpected(
            Error{"the test tone could not be played: " + player.error().text()});
    return std::make_unique<PlayedChannelTest>(std::move(*player));
}

std::expected<std::unique_ptr<audio_runtime::MicrophoneMeter>, Error> start_microphone_meter(
    const std::string& node_name, std::chrono::milliseconds duration) {
    if (duration <= std::chrono::milliseconds::zero()) {
        return std::unexpected(Error{"the meter needs a positive duration"});
    }
    if (auto server = require_server(); !server) return std::unexpected(server.error());
    const mirn::bounded_command::Command command{
        std::string(kPlayer),
        {"--record", "--target", node_name, "--rate", std::to_string(audio_signal::kMeterRate),
         "--channels", "1", "--format", "s16", "-P", own_stream_properties(), "-"}};
    auto recorder = mirn::bounded_command::ChildProcess::start(command, /*with_input=*/false);
    if (!recorder) {
        return std::unexpected(
            Error{"the microphone could not be read: " + recorder.error().text()});
    }
    return std::make_unique<RecordedMeter>(std::move(*recorder), duration);
}

}  // namespace mirn::media::pipewire
