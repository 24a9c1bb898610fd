// The sidebar filter per keystroke: each prefix of a typed word is matched against all 22
// sections, as the navigation list does when the search text changes.
#include <benchmark/benchmark.h>

#include <string>

#include "sidebar/section.hpp"

namespace {

void BM_SidebarFilterPerKeystroke(benchmark::State& state) {
    const std::string typed = "night light";
    for (auto _ : state) {
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            const std::string_view query = std::string_view(typed).substr(0, n);
            int found = 0;
            for (settings::Section s : settings::kSidebarOrder) {
                found += settings::section_matches(s, query) ? 1 : 0;
            }
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typed.size()));
}
BENCHMARK(BM_SidebarFilterPerKeystroke);

}  // namespace
