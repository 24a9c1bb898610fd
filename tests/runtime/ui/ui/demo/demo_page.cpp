// A small page of controls run through the real launch path (window loop, interaction unit and
// action host), for end-to-end tests that drive it over the session bus.
#include <memory>
#include <string>

#include "ui/controls/button.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/launch/descriptor.hpp"
#include "ui/persist/open.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/text.hpp"

namespace {

using mirn::ui::controls::Button;
using mirn::ui::controls::Toggle;

// Builds the page as a column of status text, button and toggle, then hands it back; the ids set
// here are what the end-to-end test looks up in the accessibility tree.
std::unique_ptr<mirn::toolkit::Widget> create_page() {
    auto page = std::make_unique<mirn::ui::widget::Column>();
    auto status = std::make_unique<mirn::ui::widget::Text>("Pressed 0 times");
    status->with_id("demo.status");
    // The raw pointer is taken before the text moves into the column, which then owns it, so the
    // pointer stays valid for as long as the page exists.
    mirn::ui::widget::Text* status_text = status.get();
    auto button = std::make_unique<Button>("demo.press", "Press me");
    // presses lives inside the handler, so each invoke counts up from 0: the first one gives
    // "Pressed 1 times".
    button->on_invoke([status_text, presses = 0]() mutable {
        status_text->set_text("Pressed " + std::to_string(++presses) + " times");
    });
    auto toggle = std::make_unique<Toggle>("Demo switch");
    toggle->with_id("demo.switch");
    page->push(std::move(status));
    page->push(std::move(button));
    page->push(std::move(toggle));
    return page;
}

mirn::ui::launch::WindowSize window_size() { return {640, 480}; }
int descriptor_version() { return mirn::ui::launch::kDescriptorVersion; }

}  // namespace

int main() {
    mirn::ui::launch::LaunchDescriptor descriptor;
    descriptor.app_id = "io.mirn.demo";
    descriptor.create = &create_page;
    descriptor.window_size = &window_size;
    descriptor.descriptor_version = &descriptor_version;
    descriptor.persistence = &mirn::ui::persist::open;
    // The launch flags test reads this same word as resizable, decorated and high density, and not
    // fullscreen.
    descriptor.flags.word = 0x01010001;
    mirn::ui::launch::run_or_exit(std::move(descriptor));
}
