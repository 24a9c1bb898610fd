// What switching to Updates costs the UI thread while every helper program hangs for 8 s:
// making the pane and drawing its first frame. The reading runs on the pane's worker, so this
// stays in the range of any section switch (BM_SectionSwitch in bench/app) however slow the
// system answers. Run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "collab/document.hpp"
#include "panes/updates/updates_pane.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/theme/theme.hpp"

namespace settings::panes::updates {
namespace {

// Helpers that answer after 8 s, or at once when the benchmark is over.
struct Hang {
    std::mutex lock;
    std::condition_variable over;
    bool done = false;

    void wait() {
        std::unique_lock guard(lock);
        over.wait_for(guard, std::chrono::seconds(8), [&] { return done; });
    }
    void end() {
        {
            std::lock_guard guard(lock);
            done = true;
        }
        over.notify_all();
    }
};

class HangingBackend final : public UpdateBackend {
  public:
    explicit HangingBackend(std::shared_ptr<Hang> hang) : hang_(std::move(hang)) {}
    SwitchState automatic_updates_state() const override { return slow(SwitchState::On); }
    Done set_automatic_updates(bool) const override { return slow(Done{}); }
    std::optional<std::string> rollback_target() const override {
        return slow(std::optional<std::string>("Mirn 41"));
    }
    Done roll_back() const override { return slow(Done{}); }
    std::optional<std::string> update_schedule() const override {
        return slow(std::optional<std::string>("Daily"));
    }
    Done set_update_schedule(std::string_view) const override { return slow(Done{}); }
    SwitchState metered_updates_allowed() const override { return slow(SwitchState::Off); }
    Done set_metered_updates(bool) const override { return slow(Done{}); }
    Done stage_update() const override { return slow(Done{}); }
    std::expected<FirmwareLists, std::string> refresh_firmware() const override {
        return slow(std::expected<FirmwareLists, std::string>(FirmwareLists{}));
    }

  private:
    template <class T>
    T slow(T value) const {
        hang_->wait();
        return value;
    }
    std::shared_ptr<Hang> hang_;
};

void BM_SwitchToUpdatesWhileHelpersHang(benchmark::State& state) {
    auto hang = std::make_shared<Hang>();
    UpdateServices services;
    services.backend = std::make_shared<HangingBackend>(hang);
    services.os_image = [hang] {
        hang->wait();
        return OsImageStatus{"Mirn 42", std::nullopt, std::nullopt};
    };
    services.diagnostics = [hang](const std::optional<std::string>&) {
        hang->wait();
        return UpdateDiagnostics{};
    };
    auto choice = BackendChoice::fixed(std::move(services));
    mirn::collab::Document document;
    mirn::ui::draw::ImageSurface surface(1280, 800);
    for (auto _ : state) {
        mirn::ui::loop::Driver driver(std::make_unique<UpdatesPane>(choice),
                                      mirn::ui::theme::Theme::dark(), &document);
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, mirn::ui::loop::Clock::now()));
    }
    hang->end();
}
BENCHMARK(BM_SwitchToUpdatesWhileHelpersHang)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace settings::panes::updates
