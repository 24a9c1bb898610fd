// What switching to Accessibility costs the UI thread with 200 installed packages and a search
// path of eight folders: the page build (which looks for the keyboard package and the speech
// engines, and binds every control), the catalogue, and the whole switch (pane, first sync,
// layout and frame). The switch should stay within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "collab/document.hpp"
#include "panes/accessibility/accessibility_catalogue.hpp"
#include "panes/accessibility/accessibility_pane.hpp"
#include "panes/accessibility/accessibility_view.hpp"
#include "resources/resource_tree.hpp"
#include "support/scratch_home.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/theme/theme.hpp"

namespace settings::panes::accessibility {
namespace {

namespace fs = std::filesystem;

constexpr int kPackages = 200;
constexpr int kPathFolders = 8;

// A scratch home with 200 packages (the keyboard among them) and a search path without engines.
class Installed {
  public:
    Installed() {
        const fs::path packages = folder_.root() / "data/mirn/packages";
        for (int i = 0; i < kPackages; ++i) {
            const std::string id =
                i == kPackages / 2 ? osk_package_id() : "org.example.App" + std::to_string(i);
            mirn::bench::write_package(packages, id, id == osk_package_id() ? "service" : "app",
                                       R"(, "mime_types": ["text/plain"])");
        }
        std::string path;
        for (int i = 0; i < kPathFolders; ++i) {
            const fs::path bin = folder_.root() / ("bin" + std::to_string(i));
            fs::create_directories(bin);
            path += (i ? ":" : "") + bin.string();
        }
        ::setenv("XDG_DATA_HOME", (folder_.root() / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (folder_.root() / "system").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder_.root() / "config").c_str(), 1);
        ::setenv("PATH", path.c_str(), 1);
    }
  private:
    mirn::bench::ScratchFolder folder_;
};

const Installed& installed() {
    static const Installed once;
    return once;
}

void BM_AccessibilityPageBuild200Packages(benchmark::State& state) {
    installed();
    mirn::collab::Document document;
    const Preferences prefs;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            accessibility_page(prefs.appearance, prefs.accessibility, document));
    }
}
BENCHMARK(BM_AccessibilityPageBuild200Packages)->Unit(benchmark::kMillisecond);

void BM_AccessibilityCatalogue200Packages(benchmark::State& state) {
    installed();
    const mirn::collab::Document document;
    const Preferences prefs;
    for (auto _ : state) {
        mirn::actions::Resource resource = actions::section_open_resource(Section::Accessibility);
        accessibility_catalogue(resource, {document, prefs, {}});
        benchmark::DoNotOptimize(resource.actions().size());
    }
}
BENCHMARK(BM_AccessibilityCatalogue200Packages)->Unit(benchmark::kMillisecond);

void BM_SwitchToAccessibility200Packages(benchmark::State& state) {
    installed();
    mirn::collab::Document document;
    mirn::ui::draw::ImageSurface surface(1280, 800);
    for (auto _ : state) {
        mirn::ui::loop::Driver driver(make_pane({}), mirn::ui::theme::Theme::dark(), &document);
        const auto now = mirn::ui::loop::Clock::now();
        driver.sync(now);
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, now));
    }
}
BENCHMARK(BM_SwitchToAccessibility200Packages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::accessibility
