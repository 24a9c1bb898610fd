// The font system starts once a process, so this program holds this test alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ui/text/text_renderer.hpp"

namespace mirn::ui::text {
namespace {

// The font system reads the environment on a thread of its own while it starts. A setenv that
// adds a name moves the environment's table and frees the old one, which that thread would
// still be walking; once finish_font_system() has returned, nothing but the caller reads it.
TEST(FontSystem, TheEnvironmentMayChangeOnceItHasStarted) {
    start_font_system();
    finish_font_system();
    constexpr int kNames = 4000;
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "MIRN_FONT_START_TEST_" + std::to_string(i);
        ASSERT_EQ(::setenv(name.c_str(), "1", 1), 0);
    }
    for (int i = 0; i < kNames; ++i) {
        ::unsetenv(("MIRN_FONT_START_TEST_" + std::to_string(i)).c_str());
    }
    EXPECT_GT(TextRenderer().measure("Settings", {}).width, 0.0);
}

}  // namespace
}  // namespace mirn::ui::text
