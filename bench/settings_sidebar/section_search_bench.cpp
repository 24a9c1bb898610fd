// Search per keystroke over the 22 sections: each prefix of a typed word is one query.
#include <benchmark/benchmark.h>

#include <string>

#include "sidebar/section.hpp"
#include "sidebar/section_entries.hpp"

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

// The global search over the catalogue of the 22 section entries, per keystroke.
void BM_CatalogueQueryPerKeystroke(benchmark::State& state) {
    const mirn::ui::SearchCatalog catalog = settings::section_entries();
    const std::string typed = "keyboard";
    for (auto _ : state) {
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            auto page =
                catalog.query_page(std::string_view(typed).substr(0, n), std::nullopt, 256, 256);
            benchmark::DoNotOptimize(page);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typed.size()));
}
BENCHMARK(BM_CatalogueQueryPerKeystroke);

}  // namespace
