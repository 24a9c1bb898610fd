// Large but valid documents at the program's own paths: a settings.json and a state.json of
// 15 MiB each, under the 16 MiB the program reads. The pages, the window's theme and the
// catalogue ask for them at every section switch. Goals: once read, asking for the preferences
// again costs under 1 ms (it was 0.5-1.6 s per switch), and for the 340,000 workspaces of such a
// state within one 60 Hz frame (16.7 ms; it was 3.4 s); reading again after a change, which no
// switch does, is measured apart.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "panes/devices_sync/workspaces.hpp"
#include "preferences/preferences.hpp"
#include "relay_protocol/relay_config.hpp"
#include "support/scratch_home.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDocumentBytes = std::size_t{15} * 1024 * 1024;

// A configuration folder of the benchmark's own, with both documents written and settled (their
// last change more than a second ago, as a document saved a while before is).
struct BigDocuments {
    BigDocuments() {
        const fs::path config = folder.root() / "config";
        fs::create_directories(config / "mirn");
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        settings_file = config / "mirn" / "settings.json";
        {
            // Every section the program reads, and a long member of another program's.
            std::ofstream out(settings_file);
            out << R"({"version":1,"appearance":{"theme":"dark"},"power":{},"history":[)";
            std::size_t written = 0;
            for (int i = 0; written < kDocumentBytes; ++i) {
                const std::string item = (i > 0 ? "," : "") + std::string(R"({"at":)") +
                                         std::to_string(i) + R"(,"what":"opened a section"})";
                out << item;
                written += item.size();
            }
            out << "]}";
        }
        {
            // Workspaces another program listed, one after another.
            std::ofstream out(config / "mirn" / "state.json");
            out << R"({"workspaces":[)";
            std::size_t written = 0;
            for (int i = 0; written < kDocumentBytes; ++i) {
                const std::string item = (i > 0 ? "," : "") + std::string(R"({"id":)") +
                                         std::to_string(i + 1) + R"(,"name":"Workspace number )" +
                                         std::to_string(i) + R"("})";
                out << item;
                written += item.size();
            }
            out << "]}";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    ~BigDocuments() { ::unsetenv("XDG_CONFIG_HOME"); }

    mirn::bench::ScratchFolder folder;
    fs::path settings_file;
};

void BM_PreferencesOfA15MiBDocumentAskedAgain(benchmark::State& bench) {
    const BigDocuments documents;
    benchmark::DoNotOptimize(settings::load_preferences());
    for (auto _ : bench) {
        benchmark::DoNotOptimize(settings::load_preferences());
    }
}
BENCHMARK(BM_PreferencesOfA15MiBDocumentAskedAgain)->Unit(benchmark::kMillisecond);

void BM_WorkspacesOfA15MiBStateAskedAgain(benchmark::State& bench) {
    const BigDocuments documents;
    const auto config = mirn::relay_protocol::RelayConfig::defaults();
    std::size_t listed = settings::panes::devices_sync::load_workspaces(config).size();
    for (auto _ : bench) {
        listed = settings::panes::devices_sync::load_workspaces(config).size();
        benchmark::DoNotOptimize(listed);
    }
    bench.counters["workspaces"] = static_cast<double>(listed);
}
BENCHMARK(BM_WorkspacesOfA15MiBStateAskedAgain)->Unit(benchmark::kMillisecond);

// The first reading, and each after another program changed the document: not at a switch.
void BM_PreferencesOfA15MiBDocumentReadAfterAChange(benchmark::State& bench) {
    const BigDocuments documents;
    for (auto _ : bench) {
        bench.PauseTiming();
        // Another version of the document: the same bytes under a new inode.
        const fs::path moved = documents.settings_file.string() + ".moved";
        fs::copy_file(documents.settings_file, moved);
        fs::rename(moved, documents.settings_file);
        bench.ResumeTiming();
        benchmark::DoNotOptimize(settings::load_preferences());
    }
}
BENCHMARK(BM_PreferencesOfA15MiBDocumentReadAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
