/*
 * Runs a widget tree headless for tests. Each turn syncs the driver at the harness clock and lays
 * out at scale 1. Events go to the interaction unit with the harness as the event context. render
 * draws the page, its overlays and the tooltip into an image and writes it as a PNG.
 */
#include "support/harness.hpp"

#include "ui/draw/cairo_canvas.hpp"
#include "ui/focus/tooltip_painter.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/theme/theme.hpp"

namespace mirn::ui::testing {

Harness::Harness(std::unique_ptr<mirn::toolkit::Widget> root, mirn::toolkit::Size viewport)
    : driver_(std::move(root), theme::Theme::dark()), viewport_(viewport) {
    // Turning once here gives every widget a rect before a test calls centre on it.
    turn();
}

void Harness::turn() {
    driver_.sync(now_);
    // forget_missing runs only when layout answers true, while layout_requested_ is cleared either
    // way.
    if (driver_.layout(viewport_, 1.0)) interaction_.forget_missing(driver_.root());
    layout_requested_ = false;
}

mirn::toolkit::EventFlow Harness::send(const mirn::toolkit::Event& event) {
    return interaction_.dispatch(driver_.root(), event, *this, now_);
}

mirn::toolkit::EventFlow Harness::move(mirn::toolkit::Point at) {
    return send(mirn::toolkit::PointerMoved{at, {}});
}

mirn::toolkit::EventFlow Harness::press(mirn::toolkit::Point at, std::uint8_t clicks) {
    return send(
        mirn::toolkit::PointerPressed{at, mirn::toolkit::PointerButton::Primary, clicks, {}});
}

mirn::toolkit::EventFlow Harness::release(mirn::toolkit::Point at) {
    return send(mirn::toolkit::PointerReleased{at, mirn::toolkit::PointerButton::Primary, {}});
}

void Harness::click(const mirn::toolkit::Widget& widget) {
    const mirn::toolkit::Point at = centre(widget);
    move(at);
    press(at);
    release(at);
}

mirn::toolkit::EventFlow Harness::key(mirn::toolkit::Key key, mirn::toolkit::Modifiers modifiers,
                                      char32_t character) {
    return send(mirn::toolkit::KeyPressed{key, character, static_cast<std::int32_t>(character),
                                          modifiers, false});
}

void Harness::type(std::string_view text) {
    // Only the first byte picks the key event: a space gives Key::Space, anything else gives
    // Key::Other, and it is passed as the character only below 0x80. "Caf" sends 'C', while a text
    // whose first byte is 0xC3 sends 0, and so does an empty text. The whole text then follows as
    // one TextEntered.
    const char32_t first = text.empty() ? 0 : static_cast<unsigned char>(text.front());
    key(first == U' ' ? mirn::toolkit::Key::Space : mirn::toolkit::Key::Other, {},
        first < 0x80 ? first : 0);
    send(mirn::toolkit::TextEntered{std::string(text)});
}

mirn::toolkit::EventFlow Harness::compose(std::string text, std::int32_t cursor) {
    return send(mirn::toolkit::TextComposing{std::move(text), cursor});
}

mirn::toolkit::Point Harness::centre(const mirn::toolkit::Widget& widget) {
    const mirn::toolkit::Rect r = widget.get_rect();
    // The midpoint of the rect: x from 20 to 240 gives 130.
    return {(r.x0 + r.x1) / 2.0, (r.y0 + r.y1) / 2.0};
}

std::filesystem::path Harness::render(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(dir);
    // The viewport size is truncated to whole pixels for the surface.
    draw::ImageSurface surface(static_cast<int>(viewport_.width),
                               static_cast<int>(viewport_.height));
    driver_.invalidate();
    turn();
    driver_.draw(surface, now_);
    draw::CairoCanvas canvas(surface.context());
    const theme::Theme& theme = driver_.theme();
    render::FrameContext frame(theme, 1.0, driver_.text(), now_);
    // Overlays are drawn after the page and the tooltip after them, so each lies over what came
    // before.
    driver_.root().draw_overlay(canvas, {}, frame);
    if (const auto& tip = interaction_.tooltip()) {
        focus::draw_tooltip(canvas, frame, *tip, viewport_);
    }
    const std::filesystem::path file = dir / (name + ".png");
    // A failed write answers an empty path, which callers test with empty().
    if (!surface.write_png(file)) return {};
    return file;
}

}  // namespace mirn::ui::testing
