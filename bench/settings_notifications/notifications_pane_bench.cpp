// What listing applications costs with 500 desktop entries and 200 installed packages (700
// applications): the first scan of the entries (no folder cached), the cached scan, and the whole
// switch to Notifications with a warm cache (pane, first sync, layout and frame), which should
// stay within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_candidates/app_candidates.hpp"
#include "collab/document.hpp"
#include "desktop_entry/cache.hpp"
#include "panes/notifications/notifications_pane.hpp"
#include "support/scratch_home.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/theme/theme.hpp"
#include "ui/widget/scrollable.hpp"

namespace settings::panes::notifications {
namespace {

namespace fs = std::filesystem;

// The benchmark names below carry these counts (500 entries, 200 packages), so change them
// together with the names.
constexpr int kPackages = 200;
constexpr int kEntries = 500;

class Installed {
  public:
    // Writes the packages and entries first, then points the XDG data and config variables at the
    // scratch tree, so lookups that take no explicit folders read only this tree.
    Installed() {
        const fs::path packages = root() / "data/mirn/packages";
        for (int i = 0; i < kPackages; ++i) {
            mirn::bench::write_package(packages, "org.example.App" + std::to_string(i), "app");
        }
        // Entries are spread over ten folders, group0 to group9, fifty each; entry 37, for
        // example, goes to group7 because 37 % 10 is 7.
        for (int i = 0; i < kEntries; ++i) {
            const fs::path folder =
                root() / "system/applications" / ("group" + std::to_string(i % 10));
            fs::create_directories(folder);
            std::ofstream(folder / ("org.example.Entry" + std::to_string(i) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=Entry " << i << "\nExec=entry\n";
        }
        ::setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root() / "system").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root() / "config").c_str(), 1);
    }
    // Returns the data folder before the system one, the same order as XDG_DATA_HOME and then
    // XDG_DATA_DIRS set in the constructor.
    std::vector<fs::path> data_dirs() const { return {root() / "data", root() / "system"}; }
    // Marks every entry folder as changed, so the next scan reads them all again.
    void touch_folders() const {
        // Each call moves every folder's time one second past its current value, so repeated calls
        // keep advancing it.
        for (const auto& entry : fs::recursive_directory_iterator(root() / "system/applications")) {
            if (entry.is_directory()) {
                fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) +
                                                      std::chrono::seconds(1));
            }
        }
        // The recursive iterator never yields the folder it starts from, so the top applications
        // folder is bumped on its own here.
        const fs::path top = root() / "system/applications";
        fs::last_write_time(top, fs::last_write_time(top) + std::chrono::seconds(1));
    }

  private:
    // The root belongs to folder_, so the returned reference stays valid as long as this object
    // does.
    const fs::path& root() const { return folder_.root(); }

    mirn::bench::ScratchFolder folder_;
};

// A function-local static is built on the first call only, so every benchmark shares one tree and
// the environment is set once per process; the scratch folder lives until the program exits.
const Installed& installed() {
    static const Installed once;
    return once;
}

void BM_FirstDesktopEntryScan500(benchmark::State& state) {
    // The folder list is built outside the timed loop, so only the scan is measured.
    const std::vector<fs::path> dirs = installed().data_dirs();
    for (auto _ : state) {
        // Touching the folders is paused out of the timing, so each iteration times only a scan
        // that must read every folder again.
        state.PauseTiming();
        installed().touch_folders();
        state.ResumeTiming();
        benchmark::DoNotOptimize(mirn::desktop_entry::cache::cached_scan_in(dirs));
    }
}
BENCHMARK(BM_FirstDesktopEntryScan500)->Unit(benchmark::kMillisecond);

void BM_CachedDesktopEntryScan500(benchmark::State& state) {
    // The call right after this fills the cache before the loop, so every timed scan takes the
    // cached path.
    const std::vector<fs::path> dirs = installed().data_dirs();
    (void)mirn::desktop_entry::cache::cached_scan_in(dirs);
    for (auto _ : state) benchmark::DoNotOptimize(mirn::desktop_entry::cache::cached_scan_in(dirs));
}
BENCHMARK(BM_CachedDesktopEntryScan500)->Unit(benchmark::kMillisecond);

void BM_AppCandidates200Packages500Entries(benchmark::State& state) {
    // Called only so the tree exists and the XDG variables point at it before the scan.
    installed();
    // An empty rule map: no application has a notification rule, so each candidate gets no stored
    // policy.
    const std::map<std::string, mirn::settings_store::notification_policy::AppNotificationRule,
                   std::less<>>
        none;
    for (auto _ : state) benchmark::DoNotOptimize(scan_app_candidates(none));
}
BENCHMARK(BM_AppCandidates200Packages500Entries)->Unit(benchmark::kMillisecond);

void BM_SwitchToNotificationsWarm(benchmark::State& state) {
    // The scan on the next line warms the cache through the environment set by installed(), so the
    // switch is measured with a warm cache.
    installed();
    (void)mirn::desktop_entry::cache::cached_scan();
    // The document and surface are made once and reused; the surface is the same 1280 by 800 size
    // as the layout below.
    mirn::collab::Document document;
    mirn::ui::draw::ImageSurface surface(1280, 800);
    for (auto _ : state) {
        // The driver and pane are built inside the loop, so their construction is part of every
        // measured switch.
        mirn::ui::loop::Driver driver(make_pane({}), mirn::ui::theme::Theme::dark(), &document);
        // One instant is used for both sync and draw, so the two steps see the same time.
        const auto now = mirn::ui::loop::Clock::now();
        driver.sync(now);
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, now));
    }
}
BENCHMARK(BM_SwitchToNotificationsWarm)->Unit(benchmark::kMillisecond);

// The switch as the application shows the page, in a scroll view; with a document that an
// earlier visit seeded, and with a fresh one (the first visit of the session).
void switch_in_scroll_view(benchmark::State& state, bool fresh_document) {
    installed();
    (void)mirn::desktop_entry::cache::cached_scan();
    // Held by pointer so the fresh-document case can replace it inside the loop while the driver
    // takes the raw pointer.
    auto document = std::make_unique<mirn::collab::Document>();
    mirn::ui::draw::ImageSurface surface(1280, 800);
    std::size_t applications = 0;
    for (auto _ : state) {
        // A new document is made with timing paused, so the first-visit case counts only what the
        // switch itself does with an empty document.
        if (fresh_document) {
            state.PauseTiming();
            document = std::make_unique<mirn::collab::Document>();
            state.ResumeTiming();
        }
        auto pane = std::make_unique<NotificationsPane>();
        // Read before the pane is moved into the scroll view; after the move the pointer is empty.
        applications = pane->apps().size();
        auto scroll = std::make_unique<mirn::ui::widget::Scrollable>();
        scroll->with_child(std::move(pane));
        mirn::ui::loop::Driver driver(std::move(scroll), mirn::ui::theme::Theme::dark(),
                                      document.get());
        const auto now = mirn::ui::loop::Clock::now();
        driver.sync(now);
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, now));
    }
    // Taken from the last iteration's pane.
    state.counters["applications"] = static_cast<double>(applications);
}

void BM_SwitchToNotifications700Apps(benchmark::State& state) {
    // Keeps the same document across iterations, so each visit after the first finds what earlier
    // visits seeded.
    switch_in_scroll_view(state, false);
}
BENCHMARK(BM_SwitchToNotifications700Apps)->Unit(benchmark::kMillisecond);

void BM_FirstSwitchToNotifications700Apps(benchmark::State& state) {
    // Gives every iteration a new document, so each one behaves as a first visit.
    switch_in_scroll_view(state, true);
}
BENCHMARK(BM_FirstSwitchToNotifications700Apps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::notifications
