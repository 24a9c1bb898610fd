/*
 * Drives a widget tree for UI tests without a window. The driver owns the root and the dark theme,
 * the interaction object routes events and holds the tooltip, and both receive the harness's clock
 * and viewport. turn syncs and lays out; send and its helpers build pointer, key and text events.
 * render lays out and draws one frame, with overlays and the tooltip, into a PNG under the build
 * folder.
 */
#include "support/harness.hpp"

#include "mirn_ui/draw/cairo_canvas.hpp"
#include "mirn_ui/focus/tooltip_painter.hpp"
#include "mirn_ui/render/frame_context.hpp"
#include "mirn_ui/theme/theme.hpp"

namespace mirn::ui::testing {

Harness::Harness(std::unique_ptr<toolkit::Widget> root, toolkit::Size viewport)
    : driver_(std::move(root), theme::Theme::dark()), viewport_(viewport) {
    // Lays the tree out before any event arrives, so positions such as centre are already valid.
    turn();
}

void Harness::turn() {
    driver_.sync(now_);
    // Widgets that left the tree are forgotten only when layout returns true.
    if (driver_.layout(viewport_, 1.0)) interaction_.forget_missing(driver_.root());
    layout_requested_ = false;
}

toolkit::EventFlow Harness::send(const toolkit::Event& event) {
    return interaction_.dispatch(driver_.root(), event, *this, now_);
}

toolkit::EventFlow Harness::move(toolkit::Point at) { return send(toolkit::PointerMoved{at, {}}); }

toolkit::EventFlow Harness::press(toolkit::Point at, std::uint8_t clicks) {
    return send(toolkit::PointerPressed{at, toolkit::PointerButton::Primary, clicks, {}});
}

toolkit::EventFlow Harness::release(toolkit::Point at) {
    return send(toolkit::PointerReleased{at, toolkit::PointerButton::Primary, {}});
}

void Harness::click(const toolkit::Widget& widget) {
    // The three events land on the widget's centre in move, press, release order, the way a real
    // pointer arrives.
    const toolkit::Point at = centre(widget);
    move(at);
    press(at);
    release(at);
}

toolkit::EventFlow Harness::key(toolkit::Key key, toolkit::Modifiers modifiers,
                                char32_t character) {
    return send(toolkit::KeyPressed{key, character, static_cast<std::int32_t>(character), modifiers,
                                    false});
}

void Harness::type(std::string_view text) {
    // The key event carries the first byte: Space for a space, Other for anything else, and the
    // byte as the character only if it is ASCII. A non-ASCII first byte gives character 0, and
    // then the whole text follows as one TextEntered.
    const char32_t first = text.empty() ? 0 : static_cast<unsigned char>(text.front());
    key(first == U' ' ? toolkit::Key::Space : toolkit::Key::Other, {}, first < 0x80 ? first : 0);
    send(toolkit::TextEntered{std::string(text)});
}

toolkit::EventFlow Harness::compose(std::string text, std::int32_t cursor) {
    return send(toolkit::TextComposing{std::move(text), cursor});
}

toolkit::Point Harness::centre(const toolkit::Widget& widget) {
    const toolkit::Rect r = widget.get_rect();
    return {(r.x0 + r.x1) / 2.0, (r.y0 + r.y1) / 2.0};
}

std::filesystem::path Harness::render(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(dir);
    draw::ImageSurface surface(static_cast<int>(viewport_.width),
                               static_cast<int>(viewport_.height));
    // Invalidates and turns first so the frame is laid out before it is drawn.
    driver_.invalidate();
    turn();
    driver_.draw(surface, now_);
    draw::CairoCanvas canvas(surface.context());
    const theme::Theme& theme = driver_.theme();
    render::FrameContext frame(theme, 1.0, driver_.text(), now_);
    // Overlays and then the tooltip are painted after the frame so they land on top.
    driver_.root().draw_overlay(canvas, {}, frame);
    if (const auto& tip = interaction_.tooltip()) {
        focus::draw_tooltip(canvas, frame, *tip, viewport_);
    }
    const std::filesystem::path file = dir / (name + ".png");
    // An empty path tells the caller the PNG could not be written.
    if (!surface.write_png(file)) return {};
    return file;
}

}  // namespace mirn::ui::testing
