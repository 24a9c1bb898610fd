// Building the privacy page as the section does: the access record read, the privacy status
// asked, the probes started on their worker, and the page made. Goal: under 5 ms, whatever
// the probes take.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "panes/permissions/privacy_pane.hpp"
#include "sim_device/scoped_state.hpp"
#include "support/scratch_home.hpp"

namespace settings::panes::permissions {
namespace {

std::string access_record() {
    std::string grants;
    for (int i = 0; i < 24; ++i) {
        if (!grants.empty()) grants += ",";
        grants += R"({"subject":{"Principal":{"App":"org.example.App)" + std::to_string(i % 6) +
                  R"("}},"scope":{"FsPath":"/home/dana/folder)" + std::to_string(i) +
                  R"("},"effect":"Grant","verb":"Write","expiry":"EndOfSession"})";
    }
    return R"({"workspaces":[{"name":"Studio","capabilities":[)" + grants + "]}]}";
}

void BM_PrivacyPageBuild(benchmark::State& bench) {
    const mirn::bench::ScratchFolder folder;
    const std::filesystem::path& root = folder.root();
    std::filesystem::create_directories(root / "mirn");
    std::ofstream(root / "mirn" / "state.json") << access_record();
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    // The probes find no helper program, so the workers they start end at once.
    ::setenv("PATH", (root / "bin").c_str(), 1);
    mirn::sim_device::ScopedDeviceState device;
    for (auto _ : bench) {
        PermissionsPane pane(root / "efivars");
        benchmark::DoNotOptimize(privacy_page(pane.state()));
    }
}
BENCHMARK(BM_PrivacyPageBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::permissions
