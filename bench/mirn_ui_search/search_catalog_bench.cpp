// Search per keystroke: every prefix of a typed word is one query, as the search field sends
// them. Entry counts cover the settings sidebar (22) and a larger catalogue.
#include <benchmark/benchmark.h>

#include <string>

#include "ui/search/search_catalog.hpp"

namespace {

// Every title ends in "Bluetooth Keyboard", so each prefix of "keyboard" can meet all entries. The
// key literal is split into adjacent pieces so that each hex escape ends where written:
// "\x01action" would otherwise read as the longer escape \x01a.
mirn::ui::SearchCatalog make_catalog(int entries) {
    mirn::ui::SearchCatalog catalog("Personal Settings");
    for (int i = 0; i < entries; ++i) {
        mirn::ui::SearchEntry e;
        e.title = "Section " + std::to_string(i) + " Bluetooth Keyboard";
        e.group = "Personal Settings";
        e.key =
            "\x01"
            "action\x1F"
            "settings.section:" +
            std::to_string(i);
        e.subtitle = "Output, input, volume, and system sounds " + std::to_string(i);
        catalog.add(std::move(e));
    }
    return catalog;
}

// One round is eight queries, "k" through "keyboard". Items processed therefore counts each
// keystroke, that is, iterations times eight.
void BM_QueryPerKeystroke(benchmark::State& state) {
    const auto catalog = make_catalog(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_QueryPerKeystroke)->Arg(22)->Arg(1000);

// None of the generated titles, groups, subtitles or keys contain a 'z', so this query measures a
// full pass that finds nothing.
void BM_QueryNoHit(benchmark::State& state) {
    const auto catalog = make_catalog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto page = catalog.query_page("zzzz", std::nullopt, 256, 256);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_QueryNoHit)->Arg(22)->Arg(1000);

}  // namespace
