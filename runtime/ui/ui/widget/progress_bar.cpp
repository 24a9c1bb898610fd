/*
 * Draws a rounded track with either a filled part proportional to a clamped fraction or, in the
 * indeterminate form, a band that sweeps across the track once per kPeriodSeconds of the frame
 * clock. dirty_ is raised by changes of fraction, form, suppression or placed rect, and it is
 * cleared by mark_drawn. While the animated form runs unsuppressed, needs_redraw stays true every
 * frame whatever dirty_ holds. build_layout reads reduced motion from the session theme on each
 * pass, so suppression follows the theme.
 */
#include "ui/widget/progress_bar.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {
namespace {

// The explicit NaN test is needed because std::clamp returns a NaN unchanged: both of its
// comparisons are false.
float clamp_fraction(float f) { return std::isnan(f) ? 0.0F : std::clamp(f, 0.0F, 1.0F); }

// Width of the animated band as a share of the track.
constexpr double kBandShare = 0.3;

}  // namespace

ProgressBar::ProgressBar(float fraction) : fraction_(clamp_fraction(fraction)) {
    // Grows along a row; in a column the limits keep it a bar.
    style_.height = layout::Dimension::points(kHeight);
    style_.max_height = layout::Dimension::points(kHeight);
    style_.min_width = layout::Dimension::points(kMinWidth);
    style_.grow = 1.0;
}

ProgressBar& ProgressBar::indeterminate() {
    indeterminate_ = true;
    dirty_ = true;
    return *this;
}

void ProgressBar::set_fraction(float fraction) {
    const float f = clamp_fraction(fraction);
    // Compared after clamping, so 1.3 followed by 2.0 both become 1.0 and the second call causes
    // no redraw.
    if (f == fraction_) return;
    fraction_ = f;
    dirty_ = true;
}

void ProgressBar::set_animation_suppressed(bool suppressed) {
    if (suppressed == suppressed_) return;
    suppressed_ = suppressed;
    dirty_ = true;
}

mirn::toolkit::LayoutNode ProgressBar::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    // Runs on every layout pass; set_animation_suppressed only raises dirty_ when the theme
    // setting actually changed.
    set_animation_suppressed(session->theme().reduced_motion);
    node_ = session->add_node(style_);
    session->register_widget(node_, *this);
    return node_;
}

void ProgressBar::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                               mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    const mirn::toolkit::Rect rect = session->place(node_, origin);
    // A moved or resized bar is repainted even when its value did not change.
    if (rect != rect_) dirty_ = true;
    rect_ = rect;
}

void ProgressBar::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Palette& colors = frame->mirn_theme().colors;
    const draw::Rect track = to_draw(rect_);
    const double radius = track.height() / 2.0;
    cairo->fill_rounded_rect(track, radius, colors.track);
    if (!indeterminate_) {
        if (fraction_ > 0.0F) {
            // The filled part is at least as wide as the track is tall, so a tiny fraction still
            // shows as a round cap: on a 200 by 6 track, 1% gives 2 but is drawn 6 wide.
            const double width = std::max(track.height(), track.width() * fraction_);
            cairo->fill_rounded_rect({track.x0, track.y0, track.x0 + width, track.y1}, radius,
                                     colors.accent);
        }
        return;
    }
    double phase = 0.5;
    if (!suppressed_) {
        const double seconds =
            std::chrono::duration<double>(frame->now().time_since_epoch()).count();
        // Phase runs over [0, 1): at 2.0 seconds, fmod(2.0, 1.6) is 0.4, which gives a phase of
        // 0.25.
        phase = std::fmod(seconds, kPeriodSeconds) / kPeriodSeconds;
    }
    // The band enters from the left edge and leaves at the right one.
    const double band = track.width() * kBandShare;
    // At phase 0 the band ends at the left edge, and as the phase nears 1 it starts at the right
    // edge. On a track 200 wide the band is 60; at phase 0.5, x is x0 - 60 + 130 = x0 + 70, so the
    // band spans 70 to 130, which is centred.
    const double x = track.x0 - band + (track.width() + band) * phase;
    cairo->push();
    // The clip keeps the parts of the band outside the track from painting, and push and pop
    // restore the canvas state afterwards.
    cairo->clip(track);
    cairo->fill_rounded_rect({x, track.y0, x + band, track.y1}, radius, colors.accent);
    cairo->pop();
}

std::optional<mirn::toolkit::AccessibilityNode> ProgressBar::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::ProgressBar;
    node.bounds = rect_;
    if (!indeterminate_) {
        // The value text is a whole percent, for example 0.5 gives "50%", while the range stays 0
        // to 1. An indeterminate bar reports neither a value nor a range.
        node.value = std::to_string(static_cast<int>(std::lround(fraction_ * 100.0F))) + "%";
        node.range = mirn::toolkit::NumericRange{0.0, 1.0, 0.0};
    }
    return node;
}

bool ProgressBar::needs_redraw() const { return dirty_ || needs_animation_frame(); }

bool ProgressBar::needs_animation_frame() const { return indeterminate_ && !suppressed_; }

void ProgressBar::collect_damage(std::vector<mirn::toolkit::Rect>& damage) const {
    // The whole track is damaged, because both the fill and the band can change anywhere along it.
    if (needs_redraw()) damage.push_back(rect_);
}

bool ProgressBar::is_layout_dirty() const { return never_laid_out(rect_); }

void ProgressBar::draw_with_presence(mirn::toolkit::Canvas& canvas,
                                     const mirn::toolkit::DrawContext& context,
                                     const mirn::toolkit::PresenceContext& presence) {
    if (!culled(rect_, presence)) draw(canvas, context);
}

}  // namespace mirn::ui::widget
