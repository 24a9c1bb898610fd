#include "ui/loop/driver.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <tuple>
#include <utility>

#include "toolkit/reveal_request.hpp"
#include "toolkit/seen_frames.hpp"
#include "toolkit/sync_context.hpp"
#include "ui/draw/cairo_canvas.hpp"
#include "ui/focus/focus_request.hpp"
#include "ui/focus/tooltip_painter.hpp"
#include "ui/render/frame_context.hpp"

namespace mirn::ui::loop {
namespace {

// The first widget of the tree that asks to be brought into view; every request is taken, so
// that an older one does not pull the view later.
mirn::toolkit::Widget* take_reveal_requests(mirn::toolkit::Widget& widget) {
    mirn::toolkit::Widget* first = nullptr;
    if (auto* asking = dynamic_cast<mirn::toolkit::RevealRequester*>(&widget);
        asking != nullptr && asking->take_reveal_request()) {
        first = &widget;
    }
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        mirn::toolkit::Widget* found = take_reveal_requests(child);
        if (first == nullptr) first = found;
        return mirn::toolkit::Walk::Continue;
    });
    return first;
}

class TurnSync final : public mirn::toolkit::SyncContext {
  public:
    TurnSync(Clock::time_point now, collab::Document& document) : now_(now), document_(document) {}
    Clock::time_point now() const override { return now_; }
    collab::Document& document() const override { return document_; }

  private:
    Clock::time_point now_;
    collab::Document& document_;
};

// The widget whose accessibility node carries `id`, depth first in child order.
mirn::toolkit::Widget* find_by_accessible_id(mirn::toolkit::Widget& widget, std::string_view id,
                                             mirn::toolkit::AccessibilityNode& node) {
    if (auto own = widget.accessibility(); own && own->id && *own->id == id) {
        node = std::move(*own);
        return &widget;
    }
    mirn::toolkit::Widget* found = nullptr;
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        found = find_by_accessible_id(child, id, node);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

std::optional<mirn::toolkit::WidgetAction> parse_widget_action(std::string_view name) {
    for (auto action :
         {mirn::toolkit::WidgetAction::Click, mirn::toolkit::WidgetAction::Focus,
          mirn::toolkit::WidgetAction::SetValue, mirn::toolkit::WidgetAction::Increment,
          mirn::toolkit::WidgetAction::Decrement, mirn::toolkit::WidgetAction::Expand,
          mirn::toolkit::WidgetAction::Collapse, mirn::toolkit::WidgetAction::ScrollIntoView}) {
        if (mirn::toolkit::action_name(action) == name) return action;
    }
    return std::nullopt;
}

// The value a set-value carries for a node of this kind: a toggle takes a boolean, a slider a
// number, everything else the text itself.
std::expected<mirn::toolkit::ActionValue, std::string> set_value_of(
    const mirn::toolkit::AccessibilityNode& node, std::string_view text) {
    if (node.role == mirn::toolkit::Role::Toggle) {
        if (text == "true") return mirn::toolkit::ActionValue(true);
        if (text == "false") return mirn::toolkit::ActionValue(false);
        return std::unexpected(std::string("a toggle takes the value \"true\" or \"false\""));
    }
    if (node.role == mirn::toolkit::Role::Slider) {
        double number = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) {
            return std::unexpected(std::string("a slider takes a finite number"));
        }
        return mirn::toolkit::ActionValue(number);
    }
    return mirn::toolkit::ActionValue(std::string(text));
}

// The damage of the leaves under `widget`, clipped by every scroll view on the way. The
// contract's default for containers answers the container's whole box as soon as any child
// needs a redraw; asking the leaves keeps a changed value from repainting its whole page.
void leaf_damage(const mirn::toolkit::Widget& widget, const mirn::toolkit::Rect& clip,
                 std::vector<mirn::toolkit::Rect>& damage) {
    const mirn::toolkit::Rect inner =
        mirn::toolkit::visible_part(widget.child_clip_rect().value_or(clip), clip);
    bool has_children = false;
    widget.children([&](const mirn::toolkit::Widget& child) {
        has_children = true;
        leaf_damage(child, inner, damage);
        return mirn::toolkit::Walk::Continue;
    });
    if (has_children || !widget.needs_redraw()) return;
    const mirn::toolkit::Rect part = mirn::toolkit::visible_part(widget.get_rect(), clip);
    if (!mirn::toolkit::is_culled(part, clip)) damage.push_back(part);
}

// Every box of a layout pass, to tell whether a new pass moved anything.
std::vector<mirn::toolkit::Rect> boxes_of(const layout::Session& session) {
    std::vector<mirn::toolkit::Rect> boxes;
    boxes.reserve(session.tree().size());
    for (layout::NodeId id = 0; id < session.tree().size(); ++id) {
        boxes.push_back(session.box_of({id}).value_or(mirn::toolkit::Rect{}));
    }
    return boxes;
}

// A damaged area is painted again in whole pixels. An edge through the middle of a pixel would
// blend the window's background, painted first, into what lies there (a card), which shows as a
// line where the two differ: round a control on a white card in the light theme.
mirn::toolkit::Rect whole_pixels(const mirn::toolkit::Rect& r, double scale) {
    if (scale <= 0.0) return r;
    return {std::floor(r.x0 * scale) / scale, std::floor(r.y0 * scale) / scale,
            std::ceil(r.x1 * scale) / scale, std::ceil(r.y1 * scale) / scale};
}

bool same_palette(const theme::Palette& a, const theme::Palette& b) {
    const auto colours = [](const theme::Palette& p) {
        return std::tie(p.background, p.sidebar, p.card, p.card_border, p.text, p.text_muted,
                        p.accent, p.on_accent, p.focus_ring, p.hover, p.track, p.success,
                        p.warning, p.danger);
    };
    return colours(a) == colours(b);
}

// Every colour, metric and preference the same: nothing to lay out or paint again.
bool same_theme(const theme::Theme& a, const theme::Theme& b) {
    return a.name == b.name && a.is_dark == b.is_dark && a.is_high_contrast == b.is_high_contrast &&
           a.ui_scale == b.ui_scale && a.text_scale == b.text_scale &&
           a.reduced_motion == b.reduced_motion && a.corner_radius == b.corner_radius &&
           a.card_radius == b.card_radius && same_palette(a.colors, b.colors);
}

}  // namespace

// What widgets may ask of the loop while they handle one event.
class Driver::Events final : public mirn::toolkit::EventContext {
  public:
    Events(Driver& driver, double scale) : driver_(driver), scale_(scale) {}

    void request_redraw() override { driver_.full_redraw_ = true; }
    void request_layout() override { driver_.relayout_ = true; }
    void request_focus(mirn::toolkit::Widget& widget) override {
        // Focus rings and open lists change outside the widgets' own boxes.
        if (driver_.interaction_.focus().focus(widget)) driver_.full_redraw_ = true;
    }
    // The widget holding the pointer is the one whose wants_pointer_capture answers true.
    void set_pointer_capture(bool) override {}
    double scale() const override { return scale_; }

  private:
    Driver& driver_;
    double scale_;
};

Driver::Driver(std::unique_ptr<mirn::toolkit::Widget> root, theme::Theme theme,
               collab::Document* document)
    : own_document_(document == nullptr ? std::make_unique<collab::Document>() : nullptr),
      document_(document == nullptr ? own_document_.get() : document),
      root_(std::move(root)),
      given_theme_(theme),
      theme_(std::move(theme)),
      text_(std::make_unique<text::TextRenderer>()) {}

Driver::~Driver() = default;

void Driver::set_theme(theme::Theme theme) {
    given_theme_ = std::move(theme);
    follow_theme();
}

void Driver::follow_theme() {
    const std::shared_ptr<const mirn::toolkit::Theme> asked = root_->theme_override();
    const auto* wanted = dynamic_cast<const theme::Theme*>(asked.get());
    const theme::Theme& next = wanted != nullptr ? *wanted : given_theme_;
    if (same_theme(next, theme_)) return;
    theme_ = next;
    restyled_ = true;
    invalidate();
}

void Driver::invalidate() {
    relayout_ = true;
    full_redraw_ = true;
}

mirn::toolkit::EventFlow Driver::handle_event(const mirn::toolkit::Event& event, double scale,
                                              Clock::time_point now) {
    // Keys that came together are taken one after the other: a Tab goes on from where the one
    // before it scrolled, with the items that scroll brought near built, so that held or typed
    // ahead Tabs never step over the items of a list built as it comes into view.
    if (const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event);
        key != nullptr && key->key == mirn::toolkit::Key::Tab && relayout_ && session_) {
        layout(viewport_, scale_);
    }
    Events context(*this, scale);
    return interaction_.dispatch(*root_, event, context, now);
}

void Driver::sync(Clock::time_point now) {
    synced_at_ = now;
    // A tooltip whose delay passed shows outside any widget's box.
    if (interaction_.tick(now)) full_redraw_ = true;
    // Before a page is built anew in the sync, while the focused control is still there.
    // The boxes noted are the last layout's, at the interface scale it was made for. While
    // the control that held the keyboard is awaited (a section built anew reads its device
    // before it shows its controls again) nothing is noted: that control is still the anchor
    // when it comes back.
    if (!interaction_.focus().awaiting_return()) {
        anchor_.note(*root_, interaction_.focus().focused(), laid_out_zoom_);
    }
    heir_.note(*root_, interaction_.focus().focused());
    return_.note(heir_.noted(), heir_.page());
    TurnSync context(now, *document_);
    root_->sync(context);
    updating_ = root_->update();
    // After the sync, which may have changed what the tree previews.
    follow_theme();
}

void Driver::lay_out_once() {
    // The previous pass's nodes point at widgets that may be gone; a new pass starts clean.
    session_ = std::make_unique<layout::Session>(scale_, viewport_, *text_, theme_);
    const mirn::toolkit::LayoutNode root = root_->build_layout(*session_);
    layout::Style frame;
    frame.direction = layout::Direction::column;
    frame.width = layout::Dimension::points(viewport_.width);
    frame.height = layout::Dimension::points(viewport_.height);
    const mirn::toolkit::LayoutNode window =
        session_->add_node(frame, std::span(&root, root.is_valid()));
    session_->compute(window, {viewport_.width, viewport_.height});
    root_->apply_layout(*session_, {0.0, 0.0});
}

bool Driver::layout(mirn::toolkit::Size viewport, double scale) {
    bool structure = root_->take_structure_dirty();
    const bool resized = viewport != viewport_ || scale != scale_;
    if (!(structure || resized || relayout_ || root_->layout_needs_measure())) return false;
    viewport_ = viewport;
    scale_ = scale;
    const bool awaited = interaction_.focus().focused() == nullptr;
    // A pass that leaves the structure changed (a list that found items to build near the
    // window) is followed by another at once, so that the frame shows what it built.
    for (int pass = 0; pass < kLayoutPasses; ++pass) {
        if (pass > 0) {
            if (!root_->take_structure_dirty()) break;
            structure = true;
        }
        lay_out_once();
        // Focus and capture do not survive their widget; a pane builds its new page during
        // the pass, so the tree is asked after it. A rebuilt focused control keeps the focus,
        // and stays where it was on the screen; a rebuild alone never scrolls to it (the
        // person may have scrolled away to read).
        if (structure) interaction_.forget_missing(*root_);
        if (structure && interaction_.focus().focused() == nullptr) return_.look(*root_);
    }
    // The control that held the keyboard before its page was left, given it back by its id.
    mirn::toolkit::Widget* returned = awaited ? interaction_.focus().focused() : nullptr;
    // A new theme (a larger text, another interface scale) moves everything as a rebuild may:
    // the pressed control stays where it was on the screen all the same.
    const bool restyled = std::exchange(restyled_, false) || theme_.ui_scale != laid_out_zoom_;
    laid_out_zoom_ = theme_.ui_scale;
    if ((structure || restyled) &&
        anchor_.keep(*root_, interaction_.focus().focused(), theme_.ui_scale)) {
        relay_out();
    }
    // A page opened from the keyboard takes the keyboard once it has something to take it,
    // and shows it.
    if (auto* requester = dynamic_cast<focus::FocusRequester*>(root_.get())) {
        const bool lost = interaction_.focus().focused() == nullptr;
        if (mirn::toolkit::Widget* wanted = requester->take_focus_request()) {
            interaction_.focus().focus(*wanted);
            // Handed the keyboard in place of the pressed control, gone with its page, it takes
            // that control's place on the screen: what was under the pointer is still there.
            if (structure && lost && anchor_.hand_on(*root_, *wanted)) relay_out();
            if (root_->reveal_descendant(*wanted)) relay_out();
        } else if (interaction_.focus().focused() == nullptr ||
                   interaction_.focus().standing_in()) {
            // A page that names where the keyboard goes after its control went overrules the
            // stand-in the loop chose meanwhile.
            if (mirn::toolkit::Widget* fallback = requester->take_focus_fallback()) {
                interaction_.focus().focus(*fallback);
                if (root_->reveal_descendant(*fallback)) relay_out();
            }
        }
    }
    // The keyboard always has a holder: a control that went with its page hands it on.
    if (structure && interaction_.focus().focused() == nullptr) hand_on_lost_keyboard();
    // What answers the person's last press comes into view whole, even from far up the page;
    // it is asked for last, so that it wins over keeping the pressed control in place.
    bool answer_shown = false;
    if (structure) {
        if (mirn::toolkit::Widget* shown = take_reveal_requests(*root_)) {
            answer_shown = true;
            if (root_->reveal_descendant(*shown)) relay_out();
        }
    }
    // Nothing scrolls for a returned control out of view: it does not take the keyboard there.
    if (returned != nullptr && interaction_.focus().focused() == returned) {
        if (mirn::toolkit::Widget* seen = return_.instead(*root_, *returned, answer_shown)) {
            interaction_.focus().focus(*seen);
            full_redraw_ = true;
        }
    }
    // Wherever the pass left the keyboard, a second press that would follow it there, away from
    // the control pressed, is not the person's aim yet.
    interaction_.second_press().keyboard_at(interaction_.focus().focused(), synced_at_);
    // A pass that moved nothing (a widget that always asks to be measured) repaints nothing.
    std::vector<mirn::toolkit::Rect> boxes = boxes_of(*session_);
    if (structure || resized || relayout_ || boxes != boxes_) full_redraw_ = true;
    boxes_ = std::move(boxes);
    relayout_ = false;
    ++layouts_;
    return true;
}

void Driver::hand_on_lost_keyboard() {
    mirn::toolkit::Widget* heir = heir_.heir(*root_);
    if (heir == nullptr) return;
    // Nothing scrolls for it: what the press brought stands under the pointer, and Tab from the
    // heir brings the next control into view.
    interaction_.focus().stand_in(*heir);
    full_redraw_ = true;
}

void Driver::relay_out() {
    lay_out_once();
    if (root_->take_structure_dirty()) interaction_.forget_missing(*root_);
}

std::vector<mirn::toolkit::Rect> Driver::draw(draw::ImageSurface& target, Clock::time_point now) {
    std::vector<mirn::toolkit::Rect> damage;
    const mirn::toolkit::Rect whole{0.0, 0.0, viewport_.width, viewport_.height};
    if (full_redraw_) {
        damage.push_back(whole);
    } else {
        leaf_damage(*root_, whole, damage);
    }
    if (damage.empty()) return damage;

    // Each damaged rectangle is painted on its own: a widget outside it is culled before it
    // draws, so a changed value costs what it covers rather than the span of all damage.
    draw::CairoCanvas canvas(target.context());
    render::FrameContext frame(theme_, target.scale(), *text_, now);
    for (const mirn::toolkit::Rect& r : damage) {
        const mirn::toolkit::Rect part =
            mirn::toolkit::visible_part(whole_pixels(r, target.scale()), whole);
        canvas.push();
        canvas.clip(draw::Rect{part.x0, part.y0, part.x1, part.y1});
        canvas.fill_rect(draw::Rect{part.x0, part.y0, part.x1, part.y1}, theme_.colors.background);
        root_->draw_with_presence(canvas, frame, mirn::toolkit::PresenceContext{part});
        // Open lists, then the tooltip, over everything else.
        root_->draw_overlay(canvas, {}, frame);
        if (const auto& tip = interaction_.tooltip()) {
            focus::draw_tooltip(canvas, frame, *tip, viewport_);
        }
        canvas.pop();
    }
    // Numbered before the widgets mark what they drew: they note the frame that first showed it.
    (void)mirn::toolkit::seen_frames::frame_drawn();
    root_->mark_drawn();
    full_redraw_ = false;
    return damage;
}

bool Driver::waiting_on_work(Clock::time_point now) const {
    if (operation_pending_ || updating_ || root_->needs_idle_sync()) return true;
    const auto deadline = root_->next_wake_deadline();
    return deadline && deadline->time_point() <= now + 2 * kPendingTick;
}

std::optional<Clock::time_point> Driver::next_turn(Clock::time_point now) const {
    std::optional<Clock::time_point> next;
    auto consider = [&](Clock::time_point t) {
        if (!next || t < *next) next = t;
    };
    if (root_->needs_animation_frame()) consider(now + kAnimationFrame);
    if (auto deadline = root_->next_wake_deadline()) consider(deadline->time_point());
    if (operation_pending_ || updating_ || root_->needs_idle_sync()) consider(now + kPendingTick);
    if (auto tooltip = interaction_.next_deadline()) consider(*tooltip);
    return next;
}

void Driver::build_whole_tree() {
    if (!root_->build_all_nodes() || !session_) return;
    layout(viewport_, scale_);
    relayout_ = true;
}

std::expected<void, std::string> Driver::activate(std::string_view id, std::string_view action,
                                                  std::string_view value) {
    // An earlier request of this turn may have released the focused control (a page built
    // anew); the focus it would move must not touch it.
    interaction_.forget_missing(*root_);
    mirn::toolkit::AccessibilityNode node;
    mirn::toolkit::Widget* widget = find_by_accessible_id(*root_, id, node);
    if (widget == nullptr && root_->build_node_with_id(id)) {
        // Built just now, it has no box to scroll to until a pass lays it out.
        if (session_) layout(viewport_, scale_);
        widget = find_by_accessible_id(*root_, id, node);
    }
    if (widget == nullptr) {
        return std::unexpected("no shown element has the id \"" + std::string(id) + "\"");
    }
    const std::optional<mirn::toolkit::WidgetAction> parsed = parse_widget_action(action);
    if (!parsed ||
        std::find(node.actions.begin(), node.actions.end(), *parsed) == node.actions.end()) {
        std::string offered;
        for (mirn::toolkit::WidgetAction a : node.actions) {
            offered += offered.empty() ? "" : ", ";
            offered += mirn::toolkit::action_name(a);
        }
        return std::unexpected("\"" + std::string(id) + "\" offers no action \"" +
                               std::string(action) + "\" (it offers: " + offered + ")");
    }
    if (!node.enabled) return std::unexpected("\"" + std::string(id) + "\" is disabled");

    // Whatever is acted on comes into view, as it would under the person's pointer or keys.
    root_->reveal_descendant(*widget);
    invalidate();
    if (*parsed == mirn::toolkit::WidgetAction::Focus) {
        if (!widget->is_focusable()) {
            return std::unexpected("\"" + std::string(id) + "\" cannot take focus");
        }
        interaction_.focus().focus(*widget);
        return {};
    }
    mirn::toolkit::ActionValue argument;
    if (*parsed == mirn::toolkit::WidgetAction::SetValue) {
        auto converted = set_value_of(node, value);
        if (!converted) return std::unexpected(std::move(converted).error());
        argument = std::move(*converted);
    }
    // A press focuses what it lands on before it acts.
    if (*parsed == mirn::toolkit::WidgetAction::Click && widget->is_focusable()) {
        interaction_.focus().focus(*widget);
    }
    if (*parsed == mirn::toolkit::WidgetAction::Click) {
        interaction_.second_press().pressed(*widget, Clock::now());
    }
    if (!widget->perform_action(*parsed, argument,
                                mirn::toolkit::ActionOrigin::AssistiveTechnology)) {
        return std::unexpected("\"" + std::string(id) + "\" did not perform \"" +
                               std::string(action) + "\"");
    }
    return {};
}

bool Driver::grab_focus(std::string_view id) {
    mirn::toolkit::AccessibilityNode node;
    mirn::toolkit::Widget* widget = find_by_accessible_id(*root_, id, node);
    if (widget == nullptr || !widget->is_focusable() || !node.enabled) return false;
    root_->reveal_descendant(*widget);
    invalidate();
    interaction_.forget_missing(*root_);
    interaction_.focus().focus(*widget);
    // The person moved the keyboard there through their screen reader.
    interaction_.second_press().forget();
    return true;
}

}  // namespace mirn::ui::loop
