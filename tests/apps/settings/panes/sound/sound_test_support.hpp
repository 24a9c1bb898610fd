#pragma once

// What the Sound pane tests share: stand-ins for the audio runtime, the graph control and the
// dispatcher that count what they are asked and let the test end a running test, and a pane
// made with them inside the fixture.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "media/audio_control.hpp"
#include "media/audio_runtime.hpp"
#include "os_actions/audio/audio.hpp"
#include "os_actions/dispatcher.hpp"
#include "panes/sound/sound_pane.hpp"
#include "payloads/command_of.hpp"
#include "payloads/operation_key.hpp"
#include "sim_device/device_state.hpp"
#include "support/long_list_reach.hpp"
#include "support/pane_fixture.hpp"
#include "ui/controls/button.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/text.hpp"

namespace settings::testing {

inline std::string audio_key(const actions::AudioOperation& operation) {
    return actions::operation_key(actions::command_of<actions::AudioOperation>(), operation)
        .value_or("");
}

// The device's audio section, changed before the pane reads it.
inline void change_audio(const std::function<void(nlohmann::ordered_json&)>& change) {
    (void)mirn::sim_device::update([&](mirn::sim_device::Json& doc) {
        change(doc.at("audio"));
        return true;
    });
}

// Tests and meters that run until the test ends them.
class StandInRuntime final : public mirn::media::audio_runtime::AudioRuntimeControl {
  public:
    struct Handle {
        std::atomic<bool> running{true};
        std::atomic<float> level{0.0F};
    };
    class Test final : public mirn::media::audio_runtime::ChannelTest {
      public:
        explicit Test(std::shared_ptr<Handle> h) : h_(std::move(h)) {}
        bool is_running() const override { return h_->running; }

      private:
        std::shared_ptr<Handle> h_;
    };
    class Meter final : public mirn::media::audio_runtime::MicrophoneMeter {
      public:
        explicit Meter(std::shared_ptr<Handle> h) : h_(std::move(h)) {}
        bool is_running() const override { return h_->running; }
        float level() const override { return h_->level; }

      private:
        std::shared_ptr<Handle> h_;
    };

    mirn::media::audio_runtime::Capabilities capabilities() const override { return caps; }
    mirn::media::audio_runtime::Capabilities caps{true, true, true, true};
    std::expected<std::unique_ptr<mirn::media::audio_runtime::ChannelTest>,
                  mirn::media::audio::Error>
    start_channel_test(const std::string& node, bool left) const override {
        tests->push_back({node, left});
        *channel = std::make_shared<Handle>();
        return std::make_unique<Test>(*channel);
    }
    std::expected<std::unique_ptr<mirn::media::audio_runtime::MicrophoneMeter>,
                  mirn::media::audio::Error>
    start_microphone_meter(const std::string& node, std::chrono::milliseconds) const override {
        meters->push_back(node);
        *meter = std::make_shared<Handle>();
        return std::make_unique<Meter>(*meter);
    }

    std::shared_ptr<std::vector<std::pair<std::string, bool>>> tests =
        std::make_shared<std::vector<std::pair<std::string, bool>>>();
    std::shared_ptr<std::vector<std::string>> meters = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::shared_ptr<Handle>> channel = std::make_shared<std::shared_ptr<Handle>>();
    std::shared_ptr<std::shared_ptr<Handle>> meter = std::make_shared<std::shared_ptr<Handle>>();
};

// The simulated graph's control, recording the routes it is asked for.
class RecordingGraphControl final : public mirn::media::audio::GraphControl {
  public:
    std::expected<void, mirn::media::audio::Error> route_stream(
        std::uint32_t stream, std::uint32_t target) const override {
        calls->push_back("route " + std::to_string(stream) + " " + std::to_string(target));
        return GraphControl::route_stream(stream, target);
    }
    std::expected<void, mirn::media::audio::Error> unroute_stream(
        std::uint32_t stream) const override {
        calls->push_back("unroute " + std::to_string(stream));
        return GraphControl::unroute_stream(stream);
    }
    std::expected<void, mirn::media::audio::Error> set_default_sink(
        std::uint32_t id) const override {
        calls->push_back("default sink " + std::to_string(id));
        return GraphControl::set_default_sink(id);
    }
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
};

// The device's output volume and mute, counting the calls; other calls are not asked here.
class CountingDispatcher final : public mirn::os_actions::Dispatcher {
  public:
    using Result = std::expected<void, mirn::os_actions::Error>;
    Result set_brightness(float, float) override { return {}; }
    Result set_volume(float percent) override {
        ++*volume_calls;
        return mirn::os_actions::audio::set_volume(percent);
    }
    Result set_wifi(bool) override { return {}; }
    Result set_bluetooth(bool) override { return {}; }
    Result connect_bluetooth(const std::string&) override { return {}; }
    Result disconnect_bluetooth(const std::string&) override { return {}; }
    Result set_wired(bool) override { return {}; }
    Result set_airplane_mode(bool) override { return {}; }
    Result set_hotspot(bool) override { return {}; }
    Result set_mobile_broadband(bool) override { return {}; }
    Result set_vpn_connection(const std::string&, bool) override { return {}; }
    Result connect_wifi(const std::string&,
                        const std::optional<mirn::secret::SecretString>&) override {
        return {};
    }
    Result set_power_profile(mirn::os_actions::power::PowerProfile) override { return {}; }
    Result toggle_mute() override { return mirn::os_actions::audio::toggle_mute(); }
    Result set_mute(bool muted) override { return mirn::os_actions::audio::set_mute(muted); }

    std::shared_ptr<int> volume_calls = std::make_shared<int>(0);
};

// A Sound pane in the fixture over the simulated graph, with the stand-ins above.
class SoundHarness {
  public:
    // `scrolled`: the page in a scroll view, as the application shows it, for lists longer than
    // the window.
    explicit SoundHarness(mirn::toolkit::Size viewport = {1280, 800}, bool scrolled = false)
        : fixture(scrolled ? in_scroll_view([this](const PaneInputs& in) { return make(in); })
                           : PaneFixture::Maker([this](const PaneInputs& in) { return make(in); }),
                  Section::Sound, viewport) {}

    // Builds the pane anew (after the test changed the device) and waits for its reading.
    void start() {
        fixture.settle();
        fixture.rebuild_pane();
        fixture.settle();
    }
    panes::sound::SoundPane& pane() { return *pane_; }
    const panes::sound::SoundState& state() { return *pane_->state(); }
    nlohmann::json audio() {
        return nlohmann::json::parse(fixture.home().device_document())["audio"];
    }

    // Hands the operation as the executor does and turns until the pane has answered it (a
    // running test keeps asking for turns, so this does not wait for the page to settle).
    OperationStatus run(const actions::AudioOperation& operation) {
        const OperationStatus handed = fixture.hand(operation);
        if (std::holds_alternative<operation_status::Failed>(handed) &&
            status_key(handed)->empty()) {
            return handed;  // refused by the executor's checks
        }
        turn_until([&] { return !is_running(fixture.cells().status.get(), audio_key(operation)); });
        return fixture.cells().status.get();
    }

    // The texts the page shows, in order: card titles, text runs and button labels.
    std::vector<std::string> texts() {
        std::vector<std::string> found;
        std::function<void(const mirn::toolkit::Widget&)> walk =
            [&](const mirn::toolkit::Widget& widget) {
                if (const auto* card = dynamic_cast<const mirn::ui::widget::Card*>(&widget)) {
                    found.push_back(card->title());
                }
                if (const auto* text = dynamic_cast<const mirn::ui::widget::Text*>(&widget)) {
                    found.push_back(text->text());
                }
                if (const auto* button = dynamic_cast<const mirn::ui::controls::Button*>(&widget)) {
                    found.push_back(button->label());
                }
                widget.children([&](const mirn::toolkit::Widget& child) {
                    walk(child);
                    return mirn::toolkit::Walk::Continue;
                });
            };
        walk(fixture.pane());
        return found;
    }
    bool shows(std::string_view text) {
        const auto all = texts();
        return std::ranges::find(all, text) != all.end();
    }

    bool attach_status = true;
    // Changes the backend before the pane is made with it.
    std::function<void(panes::sound::AudioBackend&)> adjust;

    // Turns (without waiting for the page to settle) until `done` holds; false when it never does.
    // The limit only ends a test that would never pass; a loaded machine may take its time.
    bool turn_until(const std::function<bool()>& done) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < give_up) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            fixture.turn();
        }
        return done();
    }

    StandInRuntime runtime;
    RecordingGraphControl control;
    std::shared_ptr<CountingDispatcher> dispatcher = std::make_shared<CountingDispatcher>();

  private:
    mirn::toolkit::WidgetBox make(const PaneInputs& in) {
        panes::sound::AudioBackend backend = panes::sound::graph_audio_backend(dispatcher);
        backend.runtime = std::make_shared<StandInRuntime>(runtime);
        backend.graph_control = std::make_shared<RecordingGraphControl>(control);
        if (adjust) adjust(backend);
        auto pane = std::make_unique<panes::sound::SoundPane>(std::move(backend));
        pane->with_operation_requests(*in.operation_requests);
        if (attach_status) pane->with_operation_status(*in.operation_status);
        pane_ = pane.get();
        return pane;
    }

    panes::sound::SoundPane* pane_ = nullptr;

  public:
    PaneFixture fixture;
};

}  // namespace settings::testing
