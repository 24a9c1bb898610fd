#pragma once

#include <optional>
#include <string>

#include "toolkit/widget.hpp"

namespace mirn::ui::focus {

// Which widget has the keyboard: at most one, told through its set_focus. UI thread only.
class Focus {
  public:
    mirn::toolkit::Widget* focused() const { return focused_; }

    // Moves the focus to `widget`; true when it changed.
    bool focus(mirn::toolkit::Widget& widget);
    void clear();
    // Tab (forward) or Shift+Tab: the next stop in tree order after the focused widget (a tab
    // group is one stop), wrapping at the ends, brought into view through the root. False when
    // none exists.
    bool advance(mirn::toolkit::Widget& root, bool backward);
    // Keyboard activation (Space or Enter) of the focused widget: its click action, when it is
    // enabled. True when the widget performed it.
    bool activate();
    // After a rebuild: a focused widget that is no longer in the tree hands the focus to the
    // widget that took its place, the focusable one with the same accessible id, so that a
    // page rebuilt for any reason keeps the keyboard where it was; without one, focus is
    // dropped until one appears at a later rebuild (a page that reads its device again shows
    // a placeholder meanwhile) or the person presses something. True when a successor took the
    // focus.
    bool forget_missing(mirn::toolkit::Widget& root);
    // The person pressed a key or a button while nothing had the focus: a widget rebuilt after
    // that does not take it back; nor does one rebuilt after a stand-in took the keyboard.
    void forget_pending();
    // After a rebuild that left nothing focused: `widget` holds the keyboard in place of the
    // control that went, until that control is built again (a page that reads its device again
    // shows a placeholder meanwhile) and takes it back, unless the person acted in between.
    void stand_in(mirn::toolkit::Widget& widget);
    // A stand-in holds the keyboard and the person has not acted since: a page that names where
    // the keyboard should go after its control went may still move it there.
    bool standing_in() const { return standing_in_; }
    // The control that held the keyboard went with its page and is awaited: nothing holds the
    // keyboard, or a stand-in does, until a rebuild shows that control again.
    bool awaiting_return() const {
        return (focused_ == nullptr && focused_id_.has_value()) ||
               (standing_in_ && returning_id_.has_value());
    }

  private:
    // A stand-in holds the keyboard and the control it stands for was built again: it takes the
    // keyboard back. True then.
    bool take_back(mirn::toolkit::Widget& root);

    mirn::toolkit::Widget* focused_ = nullptr;
    // The accessible id of the focused widget, noted when it took focus: the widget itself may
    // be gone by the time its successor is looked for.
    std::optional<std::string> focused_id_;
    // The id of the control a stand-in holds the keyboard for.
    std::optional<std::string> returning_id_;
    bool standing_in_ = false;
};

}  // namespace mirn::ui::focus
