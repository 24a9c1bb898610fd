// Building the printers page from the pane's state, as a rebuild after every status read does.
// Goal: under 5 ms with 64 queues and 256 jobs.
#include <benchmark/benchmark.h>

#include <string>

#include "collab/document.hpp"
#include "panes/printers/printers_view.hpp"

namespace settings::panes::printers {
namespace {

// Job i goes to queue i % 64, so each of the 64 queues holds four jobs; job 70, for example, has
// printer "Queue 6" and id "Queue 6-70".
PrintersState busy_state() {
    PrintersState state;
    for (int i = 0; i < 64; ++i) {
        PrintQueue queue;
        queue.name = "Queue " + std::to_string(i);
        // Queue states cycle through 0 to 3, and job states through 0 to 7 below.
        queue.state = static_cast<std::uint8_t>(i % 4);
        queue.state_reasons = {"none"};
        // Only queue 0 is the default.
        queue.is_default = i == 0;
        queue.accepting_jobs = true;
        queue.live_details = true;
        // One supply has a level and one has none, so the page meets both forms.
        queue.supplies = std::vector<mirn::os_actions::printing::PrinterSupply>{
            {"Black", "#000000", 40}, {"Cyan", "#00ffff", std::nullopt}};
        state.queues.push_back(std::move(queue));
    }
    for (int i = 0; i < 256; ++i) {
        PrintJob job;
        job.id = "Queue " + std::to_string(i % 64) + "-" + std::to_string(i);
        job.title = "Document " + std::to_string(i) + ".pdf";
        job.user = "dana";
        job.printer = "Queue " + std::to_string(i % 64);
        job.state = static_cast<std::uint8_t>(i % 8);
        job.impressions_completed = 3;
        job.impressions_total = 12;
        job.size = 482133;
        state.jobs.push_back(std::move(job));
    }
    state.scanners.push_back({"airscan:e0:Scanner", "Scanner"});
    return state;
}

void BM_PrintersPage64Queues256Jobs(benchmark::State& bench) {
    // The state is built once outside the loop; PrinterKeys::of(state) runs inside it, so its cost
    // is timed with the page.
    const PrintersState state = busy_state();
    mirn::collab::Document document;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(printers_page(state, PrinterKeys::of(state), document));
    }
}
BENCHMARK(BM_PrintersPage64Queues256Jobs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::printers
