#pragma once

// What the Power pane tests share: a pane made with stand-in sources inside the fixture, and
// readers of the page it shows.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panes/power/power_pane.hpp"
#include "payloads/command_of.hpp"
#include "payloads/operation_key.hpp"
#include "support/pane_fixture.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/text.hpp"

namespace settings::testing {

// The widgets of type T below `root`, depth first.
template <class T>
std::vector<const T*> widgets_of(const mirn::toolkit::Widget& root) {
    std::vector<const T*> found;
    std::function<void(const mirn::toolkit::Widget&)> walk =
        [&](const mirn::toolkit::Widget& widget) {
            if (const auto* typed = dynamic_cast<const T*>(&widget)) found.push_back(typed);
            widget.children([&](const mirn::toolkit::Widget& child) {
                walk(child);
                return mirn::toolkit::Walk::Continue;
            });
        };
    walk(root);
    return found;
}

// The texts the page shows, in order: card titles and text runs.
inline std::vector<std::string> page_texts(const mirn::toolkit::Widget& root) {
    std::vector<std::string> texts;
    std::function<void(const mirn::toolkit::Widget&)> walk =
        [&](const mirn::toolkit::Widget& widget) {
            if (const auto* card = dynamic_cast<const mirn::ui::widget::Card*>(&widget)) {
                texts.push_back(card->title());
            }
            if (const auto* text = dynamic_cast<const mirn::ui::widget::Text*>(&widget)) {
                texts.push_back(text->text());
            }
            widget.children([&](const mirn::toolkit::Widget& child) {
                walk(child);
                return mirn::toolkit::Walk::Continue;
            });
        };
    walk(root);
    return texts;
}

inline bool shows(const std::vector<std::string>& texts, std::string_view text) {
    return std::ranges::find(texts, text) != texts.end();
}

// The sources' power supply with `change` made to what it reads.
inline void change_supply(panes::power::PowerSources& sources,
                          std::function<void(panes::power::PowerSupply&)> change) {
    sources.power_supply = [read = sources.power_supply, change = std::move(change)] {
        auto supply = read();
        if (supply) change(*supply);
        return supply;
    };
}

inline std::string power_key_of(const actions::PowerOperation& operation) {
    return actions::operation_key(actions::command_of<actions::PowerOperation>(), operation)
        .value_or("");
}

// A Power pane in the fixture, made with whatever `options` and `attach_status` hold when the
// pane is (re)built.
class PowerPaneHarness {
  public:
    PowerPaneHarness()
        : fixture([this](const PaneInputs& in) { return make(in); }, Section::Power) {}

    // Builds the pane anew with the current options and waits for its first reading.
    void start() {
        // The pane shown until now finishes its reading first, so no reading outlives the test.
        fixture.settle();
        fixture.rebuild_pane();
        fixture.settle();
    }
    panes::power::PowerPane& pane() { return *pane_; }
    std::vector<std::string> texts() { return page_texts(fixture.pane()); }

    // Hands the operation as the executor does and waits until the pane is done with it.
    OperationStatus run(const actions::PowerOperation& operation) {
        const OperationStatus handed = fixture.hand(operation);
        fixture.settle();
        if (std::holds_alternative<operation_status::Failed>(handed) &&
            status_key(handed)->empty()) {
            return handed;  // refused by the executor's checks
        }
        return fixture.cells().status.get();
    }

    std::function<panes::power::PowerPane::Options()> options = [] {
        return panes::power::PowerPane::Options{};
    };
    bool attach_status = true;

  private:
    mirn::toolkit::WidgetBox make(const PaneInputs& in) {
        auto pane = std::make_unique<panes::power::PowerPane>(options());
        pane->with_operation_requests(*in.operation_requests);
        if (attach_status) pane->with_operation_status(*in.operation_status);
        pane_ = pane.get();
        return pane;
    }

    panes::power::PowerPane* pane_ = nullptr;

  public:
    PaneFixture fixture;
};

}  // namespace settings::testing
