#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings_app.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/text/text_renderer.hpp"
#include "ui/widget/text.hpp"

namespace settings::testing {

// A temporary configuration folder for the preferences and the account store, so that no test
// reads or writes the person's own.
class ScratchConfig {
  public:
    ScratchConfig() {
        root_ =
            std::filesystem::temp_directory_path() /
            ("settings-app-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(root_);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    ~ScratchConfig() {
        if (saved_) {
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchConfig(const ScratchConfig&) = delete;
    ScratchConfig& operator=(const ScratchConfig&) = delete;

    const std::filesystem::path& root() const { return root_; }

  private:
    static inline int counter_ = 0;
    std::filesystem::path root_;
    std::optional<std::string> saved_;
};

// The application driven headless through the loop's phases: sync, layout, draw.
class HeadlessApp {
  public:
    explicit HeadlessApp(mirn::toolkit::Size viewport = {1280, 800})
        : viewport_(viewport),
          driver_(std::make_unique<SettingsApp>(config_.root() / "accounts"),
                  mirn::ui::theme::Theme::dark()),
          surface_(make_surface(viewport)) {
        // The next test changes the environment, which must not happen while the font
        // system's thread reads it.
        mirn::ui::text::finish_font_system();
    }

    SettingsApp& app() { return static_cast<SettingsApp&>(driver_.root()); }
    mirn::ui::loop::Driver& driver() { return driver_; }

    // One turn of the loop.
    void frame() {
        const auto now = mirn::ui::loop::Clock::now();
        driver_.sync(now);
        driver_.layout(viewport_, 1.0);
        driver_.draw(*surface_, now);
    }

    void resize(mirn::toolkit::Size viewport) {
        viewport_ = viewport;
        surface_ = make_surface(viewport);
    }

    const mirn::ui::draw::ImageSurface& surface() const { return *surface_; }

  private:
    static std::unique_ptr<mirn::ui::draw::ImageSurface> make_surface(
        mirn::toolkit::Size viewport) {
        return std::make_unique<mirn::ui::draw::ImageSurface>(static_cast<int>(viewport.width),
                                                              static_cast<int>(viewport.height));
    }

    ScratchConfig config_;
    mirn::toolkit::Size viewport_;
    mirn::ui::loop::Driver driver_;
    std::unique_ptr<mirn::ui::draw::ImageSurface> surface_;
};

// Every widget below `root`, depth first.
template <class Visit>
void walk(const mirn::toolkit::Widget& root, Visit&& visit) {
    visit(root);
    root.for_each_child([&](const mirn::toolkit::Widget& child) { walk(child, visit); });
}

// The texts of every Text widget, in tree order.
inline std::vector<const mirn::ui::widget::Text*> texts_of(const mirn::toolkit::Widget& root) {
    std::vector<const mirn::ui::widget::Text*> out;
    walk(root, [&](const mirn::toolkit::Widget& w) {
        if (const auto* text = dynamic_cast<const mirn::ui::widget::Text*>(&w)) {
            out.push_back(text);
        }
    });
    return out;
}

}  // namespace settings::testing
