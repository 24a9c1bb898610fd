// One turn's sync of a long page with the keyboard on a control at its top: before every sync the
// window notes where the keyboard's holder stands and which controls follow it on its page (for
// the heir that takes the keyboard should the holder go) and where it stands in its view (for the
// scroll anchor), and both walk the page. A page of 1,000 rows, each with its text and two
// buttons, as a long list built whole would be. Run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ui/controls/button.hpp"
#include "ui/loop/driver.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/scrollable.hpp"
#include "ui/widget/text.hpp"

namespace mirn::ui {
namespace {

constexpr int kRows = 1000;
constexpr mirn::toolkit::Size kWindow{1280, 800};

std::unique_ptr<mirn::toolkit::Widget> long_page() {
    auto rows = std::make_unique<widget::Column>();
    for (int i = 0; i < kRows; ++i) {
        const std::string item = std::to_string(i);
        auto row = std::make_unique<widget::Row>();
        row->push(std::make_unique<widget::Text>("Item " + item));
        row->push(std::make_unique<controls::Button>("page.edit." + item, "Edit"));
        row->push(std::make_unique<controls::Button>("page.remove." + item, "Remove"));
        rows->push(std::move(row));
    }
    auto view = std::make_unique<widget::Scrollable>();
    view->with_accessible_id("page");
    view->with_child(std::move(rows));
    return view;
}

mirn::toolkit::Widget* with_id(mirn::toolkit::Widget& widget, std::string_view id) {
    if (widget.id() == id) return &widget;
    mirn::toolkit::Widget* found = nullptr;
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        found = with_id(child, id);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

void BM_SyncOfAThousandRowPageWithTheKeyboardAtItsTop(benchmark::State& state) {
    loop::Driver driver(long_page(), theme::Theme::dark());
    driver.layout(kWindow, 1.0);
    mirn::toolkit::Widget* first = with_id(driver.root(), "page.edit.0");
    if (first == nullptr) {
        state.SkipWithError("the page's first button was not built");
        return;
    }
    driver.interaction().focus().focus(*first);
    driver.layout(kWindow, 1.0);
    for (auto _ : state) driver.sync(loop::Clock::now());
}
BENCHMARK(BM_SyncOfAThousandRowPageWithTheKeyboardAtItsTop)->Unit(benchmark::kMicrosecond);

// The same sync with nothing holding the keyboard, which notes nothing: the page's own sync.
void BM_SyncOfAThousandRowPageWithoutTheKeyboard(benchmark::State& state) {
    loop::Driver driver(long_page(), theme::Theme::dark());
    driver.layout(kWindow, 1.0);
    for (auto _ : state) driver.sync(loop::Clock::now());
}
BENCHMARK(BM_SyncOfAThousandRowPageWithoutTheKeyboard)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirn::ui
