#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collab/document.hpp"
#include "toolkit/widget.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/focus/interaction.hpp"
#include "ui/focus/keyboard_heir.hpp"
#include "ui/focus/keyboard_return.hpp"
#include "ui/layout/session.hpp"
#include "ui/loop/scroll_anchor.hpp"
#include "ui/text/text_renderer.hpp"
#include "ui/theme/theme.hpp"

namespace mirn::ui::loop {

using Clock = std::chrono::steady_clock;

// The phases of one turn of the window loop for a root widget, without the window: events,
// sync, layout (rebuilt when the structure, the size or a widget asks), damage-limited draw.
// The window loop and headless tests drive it alike. UI thread only.
class Driver {
  public:
    // How often the loop turns while something is pending without a deadline of its own.
    static constexpr auto kPendingTick = std::chrono::milliseconds(50);
    static constexpr auto kAnimationFrame = std::chrono::milliseconds(16);
    // At most this many layout passes per turn; a tree that still asks for one gets it at the
    // next turn.
    static constexpr int kLayoutPasses = 4;

    // `document` is the application's control document handed to every sync; without one the
    // driver keeps a document of its own. A given document must outlive the driver.
    Driver(std::unique_ptr<mirn::toolkit::Widget> root, theme::Theme theme,
           collab::Document* document = nullptr);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    mirn::toolkit::Widget& root() { return *root_; }
    collab::Document& document() { return *document_; }
    // The theme the window is drawn with: the root's `theme_override` when it answers one (the
    // application's chosen or previewed theme), else the theme the driver was given.
    const theme::Theme& theme() const { return theme_; }
    // The theme used while the root answers none.
    void set_theme(theme::Theme theme);
    const text::TextRenderer& text() const { return *text_; }

    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event, double scale,
                                          Clock::time_point now = Clock::now());
    // Syncs the tree, then asks the root's `update` (true: it wants another turn soon).
    void sync(Clock::time_point now);
    // Lays the tree out for the viewport when anything asks for it; true when it did.
    bool layout(mirn::toolkit::Size viewport, double scale);
    // Draws what changed since the last frame (everything after a layout) into the target and
    // answers the damaged rectangles; empty when nothing needed drawing.
    std::vector<mirn::toolkit::Rect> draw(draw::ImageSurface& target, Clock::time_point now);
    // Asks for a full layout and redraw at the next turn (the window was exposed or resized).
    void invalidate();

    // When the next turn is due without an event: the earliest widget deadline, the next
    // animation frame, or the pending tick; none means sleep until something happens.
    std::optional<Clock::time_point> next_turn(Clock::time_point now) const;
    // Whether the window waits for work in hand: an operation, an update, or a widget that asks
    // for a turn within a tick or two, as a page waiting for its worker's answer does (a page
    // that only reads again later asks for a distant one).
    bool waiting_on_work(Clock::time_point now) const;
    // An operation of the action host is in flight (keeps the pending tick going).
    void set_operation_pending(bool pending) { operation_pending_ = pending; }

    // Performs one of the accessibility actions ("click", "focus", "set-value", ...) that the
    // node with `id` lists, as assistive technology would; `value` is the text of a set-value
    // (a number for a slider, "true"/"false" for a toggle). A node not built yet (an item of a
    // list far from the window) is built and laid out first. Fails with a person-readable text
    // when no such node is shown, it does not list the action, or the widget refused it.
    std::expected<void, std::string> activate(std::string_view id, std::string_view action,
                                              std::string_view value);
    // Gives keyboard focus to the shown node with the id, as a screen reader asks for it of any
    // node that can take focus, whether or not it lists a focus action. False when there is no
    // such node or it cannot take focus.
    bool grab_focus(std::string_view id);

    // Builds every part of the tree not built yet (the far items of lazily built lists) and lays
    // it out, so that a reader of the whole tree (the accessibility tree) finds every node with
    // its box. The next layout drops the far items again.
    void build_whole_tree();

    // The last layout pass, for reading computed boxes; null before the first.
    const layout::Session* last_layout() const { return session_.get(); }
    std::uint64_t layouts() const { return layouts_; }
    bool pointer_captured() const { return interaction_.capture().target() != nullptr; }
    // Focus, pointer capture, hover and tooltips of this window.
    focus::Interaction& interaction() { return interaction_; }
    const focus::Interaction& interaction() const { return interaction_; }

  private:
    class Events;

    void lay_out_once();
    // Lays out again after a view scrolled, so that the frame shows where it scrolled to.
    void relay_out();
    // Takes the theme the root asks for; a change lays out and redraws the whole window.
    void follow_theme();
    // Nothing holds the keyboard after its control went: the heir of that control takes it.
    void hand_on_lost_keyboard();

    std::unique_ptr<collab::Document> own_document_;
    collab::Document* document_;
    std::unique_ptr<mirn::toolkit::Widget> root_;
    theme::Theme given_theme_;
    theme::Theme theme_;
    std::unique_ptr<text::TextRenderer> text_;
    std::unique_ptr<layout::Session> session_;
    std::vector<mirn::toolkit::Rect> boxes_;
    mirn::toolkit::Size viewport_{};
    double scale_ = 0.0;
    bool relayout_ = true;
    bool full_redraw_ = true;
    bool operation_pending_ = false;
    bool updating_ = false;
    focus::Interaction interaction_;
    ScrollAnchor anchor_;
    // The interface scale of the last layout: the window grows the whole content by it.
    double laid_out_zoom_ = 1.0;
    // The theme changed since the last layout: a larger text or another scale moves what the
    // person just pressed (the list of text sizes) unless the view keeps it in place.
    bool restyled_ = false;
    focus::KeyboardHeir heir_;
    focus::KeyboardReturn return_;
    // The time of the turn's sync: a hand-over of the keyboard in its layout happened then.
    Clock::time_point synced_at_{};
    std::uint64_t layouts_ = 0;
};

}  // namespace mirn::ui::loop
