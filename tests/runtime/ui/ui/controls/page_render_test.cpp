/*
 * Builds one settings-style page holding every control kind, drives it through the test harness
 * with clicks, typing and keys, and writes two PNG snapshots: one with the dropdown list open, one
 * with the shortcut recorder's tooltip showing. AllControls owns the document and secret buffer
 * that the controls write into, and it keeps raw pointers so the test can aim events at each
 * control. The harness owns the widget tree from then on. The last assertions read back what the
 * clicks and typing stored.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/harness.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/shortcut_recorder.hpp"
#include "ui/controls/slider.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/text.hpp"

namespace mirn::ui::controls {
namespace {

using testing::Harness;

constexpr double kSlot = 220.0;

// Places a label and a control side by side. The label grows to take the spare width, while the
// control sits in a box fixed at kSlot (220) points that may not shrink, so every control starts
// at the same x whatever its label's length.
std::unique_ptr<widget::Row> labelled(std::string name,
                                      std::unique_ptr<mirn::toolkit::Widget> control) {
    auto row = std::make_unique<widget::Row>();
    auto text = std::make_unique<widget::Text>(std::move(name));
    text->style().grow = 1.0;
    row->push(std::move(text));
    layout::Style slot;
    slot.width = layout::Dimension::points(kSlot);
    slot.shrink = 0.0;
    auto box = std::make_unique<widget::Container>(slot);
    box->with_child(std::move(control));
    row->push(std::move(box));
    return row;
}

// The document and password buffer must outlive the page, since its controls write into them. The
// pointers are filled by page() and stay valid only while the widget tree that owns the controls
// lives.
struct AllControls {
    collab::Document doc;
    secret::SecretBuffer password;
    Toggle* toggle = nullptr;
    Slider* slider = nullptr;
    Dropdown* dropdown = nullptr;
    TextInput* name = nullptr;
    TextInput* secret = nullptr;
    Button* button = nullptr;
    ShortcutRecorder* recorder = nullptr;

    std::unique_ptr<mirn::toolkit::Widget> page() {
        const ControlDocument keys(doc);
        auto body = std::make_unique<widget::Column>();
        body->with_spacing(12);
        auto t = std::make_unique<Toggle>("Wi-Fi", keys.key("network.wifi_enabled"));
        toggle = t.get();
        body->push(labelled("Wi-Fi", std::move(t)));
        auto s = std::make_unique<Slider>("Volume", SliderRange{0, 100, 1}, 40.0);
        slider = s.get();
        body->push(labelled("Volume", std::move(s)));
        auto d = std::make_unique<Dropdown>(std::vector<std::string>{"Automatic", "Manual"},
                                            keys.key("network.ipv4.method"));
        d->with_placeholder("Choose a method");
        dropdown = d.get();
        body->push(labelled("IPv4 method", std::move(d)));
        auto n = TextInput::local();
        n->with_on_change_path(keys.key("network.hotspot.name")).with_placeholder("Hotspot name");
        name = n.get();
        body->push(labelled("Network name", std::move(n)));
        auto pw = TextInput::local();
        pw->with_external_buffer(password).with_placeholder("Password");
        secret = pw.get();
        body->push(labelled("Password", std::move(pw)));
        auto r = std::make_unique<ShortcutRecorder>("shortcuts.launcher", "Super+Space");
        // Marked unavailable so that hovering it later yields the tooltip the second snapshot
        // captures.
        r->with_unavailable(true);
        recorder = r.get();
        body->push(labelled("Launcher", std::move(r)));
        auto b = std::make_unique<Button>("settings.network.refresh", "Refresh",
                                          keys.key("network.refresh"));
        b->with_tooltip("Scan for networks again");
        button = b.get();
        body->push(std::move(b));
        auto page = std::make_unique<widget::Column>();
        page->with_padding(layout::Edges::all(24));
        page->push(widget::card::surface("Controls", nullptr, std::move(body)));
        return page;
    }
};

TEST(ControlsPage, RendersEveryControlWithAnOpenListAndATooltip) {
    AllControls c;
    Harness h(c.page(), {640, 520});
    h.click(*c.toggle);
    h.click(*c.name);
    h.type("Mirn caf\xC3\xA9");
    h.click(*c.secret);
    h.type("hunter2");
    h.click(*c.dropdown);
    ASSERT_TRUE(c.dropdown->is_open());
    h.key(mirn::toolkit::Key::Down);
    // The open list lies over the rows below it.
    EXPECT_GT(c.dropdown->popup_rect().y1, c.name->get_rect().y0);

    // The page renders, with the tooltip of the shortcut recorder shown after its delay.
    const std::filesystem::path file = h.render("controls-page");
    // render answers an empty path when the PNG could not be written; a file of 1000 bytes or less
    // is taken as a failed image.
    ASSERT_FALSE(file.empty());
    EXPECT_GT(std::filesystem::file_size(file), 1000U);

    // Escape closes the list first, so the pointer move that follows lands on the recorder rather
    // than on the list lying over the rows.
    h.key(mirn::toolkit::Key::Escape);
    h.move(Harness::centre(*c.recorder));
    EXPECT_EQ(h.interaction().tooltip(), std::nullopt);
    // The tooltip shows only once the harness clock has moved 700 ms past the hover and tick has
    // been given the new time.
    h.advance(std::chrono::milliseconds(700));
    EXPECT_TRUE(h.interaction().tick(h.now()));
    ASSERT_TRUE(h.interaction().tooltip());
    EXPECT_EQ(h.interaction().tooltip()->text, "Shortcut unavailable");
    EXPECT_EQ(h.interaction().cursor(), mirn::toolkit::kCursorPointingHand);
    EXPECT_FALSE(h.render("controls-page-tooltip").empty());

    EXPECT_EQ(ControlDocument(c.doc).key("network.wifi_enabled").read_bool(), true);
    EXPECT_EQ(ControlDocument(c.doc).key("network.hotspot.name").read_text(), "Mirn caf\xC3\xA9");
    EXPECT_EQ(c.password.get().view(), "hunter2");
}

}  // namespace
}  // namespace mirn::ui::controls
