#pragma once

// The window's turns driven by hand on a private home, for tests of what a page does between a
// press, the action host's turn and the window's sync.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app_test_support.hpp"
#include "settings_store/deferred_saves.hpp"
#include "sidebar/section.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/page_nodes.hpp"
#include "support/private_home.hpp"
#include "ui/host/action_host.hpp"

namespace settings {

// The window's turns, driven by hand: `serve` stands for what the action host does between a
// turn's input and its sync.
template <class Param>
class WindowTurns : public ::testing::TestWithParam<Param> {
  protected:
    void open(Section section) {
        // The window's first turn builds the shell; the pages come after it.
        frame();
        app().select_section(section);
        for (int i = 0; i < 3; ++i) frame();
    }
    // Another program holds the settings past a save's wait, made short here.
    void hold_the_settings() {
        mirn::settings_store::set_deferred_save_patience(std::chrono::milliseconds(300));
        other_.emplace(home_.settings_file());
        ASSERT_TRUE(other_->held());
    }
    void TearDown() override {
        mirn::settings_store::set_deferred_save_patience(
            mirn::settings_store::kDeferredSavePatience);
    }
    std::optional<std::string> page_value(const char* id) {
        const auto node = testing::node_with_id(driver_.root(), id);
        return node ? node->value : std::nullopt;
    }
    bool frames_until(const std::function<bool()>& holds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (holds()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return holds();
    }

    SettingsApp& app() { return static_cast<SettingsApp&>(driver_.root()); }
    virtual void serve() {}
    void frame() {
        serve();
        const auto now = mirn::ui::loop::Clock::now();
        driver_.sync(now);
        driver_.layout({1280, 800}, 1.0);
        driver_.draw(surface_, now);
    }

    testing::PrivateHome home_;
    mirn::ui::loop::Driver driver_{std::make_unique<SettingsApp>(home_.root() / "accounts"),
                                   mirn::ui::theme::Theme::dark()};
    mirn::ui::draw::ImageSurface surface_{1280, 800};
    std::optional<testing::HeldPreferencesLock> other_;
};

// The window's turns with the action host serving what each turn's presses queued, as the
// window's loop does between a turn's input and its sync.
template <class Param>
class HostedWindowTurns : public WindowTurns<Param> {
  protected:
    void serve() override {
        const mirn::ui::host::Turn turn{this->driver_.root()};
        host_.serve_control_invocations(turn);
        host_.poll_pending(this->driver_.root());
        this->driver_.set_operation_pending(host_.has_pending());
    }
    std::optional<mirn::toolkit::AccessibilityNode> control(const char* id) {
        return testing::node_with_id(this->driver_.root(), id);
    }

    mirn::ui::host::ActionHost host_{"io.mirn.settings",
                                     mirn::collab::to_hex(this->driver_.document().actor_id())};
};

}  // namespace settings
