// Displays' Keep clicked as the countdown ticks: the page is made anew between the click's press
// and its release (the question's seconds go down by one), and the release lands on the Keep
// built in the pressed one's place. The click keeps the layout and the card says so, as a click
// between two ticks does.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "settings_store/hardware/display_backend.hpp"
#include "settings_store/hardware/display_transaction.hpp"
#include "settings_store/hardware/sim_display_backend.hpp"
#include "window_turns.hpp"

namespace settings {
namespace {

using namespace std::chrono_literals;
namespace hw = mirn::settings_store::hardware;

constexpr const char* kKeep = "settings.display.keep";

class KeepAcrossATick : public HostedWindowTurns<int> {
  protected:
    // The process chooses its displays once, by the first test that reads them: this one's are
    // the simulated device's, whichever came first.
    KeepAcrossATick() {
        hw::install_display_backend(std::make_shared<const hw::SimDisplayBackend>());
    }
    ~KeepAcrossATick() override { hw::install_display_backend(nullptr); }
    std::optional<mirn::toolkit::Point> centre_of(const char* id) {
        const auto node = control(id);
        if (!node) return std::nullopt;
        const mirn::toolkit::Rect& r = node->bounds;
        return mirn::toolkit::Point{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
    }
    bool says(const std::string& words) {
        return testing::shows_text_beginning(driver_.root(), words);
    }
    // Turns for up to `limit`, until `holds`.
    bool turns_until(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (holds()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return holds();
    }
};

TEST_F(KeepAcrossATick, KeepsTheLayout) {
    open(Section::Displays);
    const char* layout_choice = "display.output.DP-2.primary";
    ASSERT_TRUE(frames_until([&] {
        const auto choice = control(layout_choice);
        return choice && choice->enabled && !says("Reading the displays");
    })) << "the page shows no display to change";
    ASSERT_TRUE(driver_.activate(layout_choice, "click", ""));
    ASSERT_TRUE(frames_until([&] {
        const auto apply = control("settings.display.apply");
        return apply && apply->enabled;
    })) << "no layout was staged";
    ASSERT_TRUE(driver_.activate("settings.display.apply", "click", ""));
    ASSERT_TRUE(frames_until([&] { return control(kKeep).has_value(); }))
        << "the applied layout does not wait for Keep";

    // Pressed just after the question first counts down a second, and released once it has.
    const auto question = [&](int seconds) {
        return "Every display should be visible. Restoring the previous layout in " +
               std::to_string(seconds) + " seconds";
    };
    ASSERT_TRUE(turns_until([&] { return says(question(14)); }, 3s));
    const std::optional<mirn::toolkit::Point> at = centre_of(kKeep);
    ASSERT_TRUE(at);
    driver_.handle_event(mirn::toolkit::PointerMoved{*at, {}}, 1.0);
    driver_.handle_event(
        mirn::toolkit::PointerPressed{*at, mirn::toolkit::PointerButton::Primary, 1, {}}, 1.0);
    ASSERT_TRUE(turns_until([&] { return says(question(13)); }, 3s));
    ASSERT_EQ(centre_of(kKeep), at) << "Keep moved with the tick";
    driver_.handle_event(
        mirn::toolkit::PointerReleased{*at, mirn::toolkit::PointerButton::Primary, {}}, 1.0);

    EXPECT_TRUE(frames_until([&] { return says("Display changes kept."); }))
        << "the click on Keep is answered by nothing";
    const auto record = hw::DisplayTransaction::load();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->phase, hw::transaction_phase::kKept);
}

}  // namespace
}  // namespace settings
