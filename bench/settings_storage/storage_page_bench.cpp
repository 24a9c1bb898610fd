// The Storage section over a cache of 10,000 files. Goals: building the pane and its page takes
// less than one 60 Hz frame (16.7 ms) while the scan and preview run on their worker; the scan
// and preview themselves are measured apart.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "collab/document.hpp"
#include "desktop_policy/storage.hpp"
#include "panes/storage/storage_pane.hpp"
#include "panes/storage/storage_view.hpp"
#include "support/scratch_home.hpp"

namespace settings::panes::storage {
namespace {

namespace fs = std::filesystem;
namespace policy = mirn::desktop_policy::storage;

// 100 applications with 100 cache files each.
struct CacheOf10000 {
    CacheOf10000() {
        for (int app = 0; app < 100; ++app) {
            const fs::path folder = root / "cache" / ("org.example.App" + std::to_string(app));
            fs::create_directories(folder);
            for (int file = 0; file < 100; ++file) {
                std::ofstream(folder / std::to_string(file)) << std::string(64 + file, 'x');
            }
        }
        fs::create_directories(root / "apps");
        fs::create_directories(root / "app-data");
    }
    policy::StorageRoots roots() const {
        return {root / "apps", root / "app-data", root / "cache"};
    }

    mirn::bench::ScratchFolder folder;
    const fs::path& root = folder.root();
};

void BM_StoragePaneAndPageWhileScanning(benchmark::State& bench) {
    const CacheOf10000 cache;
    // Nobody serves this socket: the snapshot's worker ends at once.
    const StorageService service{cache.root / "nobody.sock", {}};
    mirn::collab::Document document;
    for (auto _ : bench) {
        StoragePane pane(cache.roots(), service);
        benchmark::DoNotOptimize(storage_page(pane.state(), document));
    }
}
// Each pane leaves a scan running; a bounded count keeps them from piling up.
BENCHMARK(BM_StoragePaneAndPageWhileScanning)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ScanAndPreview10000Files(benchmark::State& bench) {
    const CacheOf10000 cache;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(measure_local_storage(cache.roots()));
    }
}
BENCHMARK(BM_ScanAndPreview10000Files)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::storage
