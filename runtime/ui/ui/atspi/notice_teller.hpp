#pragma once

#include <string>
#include <vector>

#include "ui/atspi/snapshot.hpp"

namespace mirn::ui::atspi {

// Tells a screen reader the texts that answer the person's press, each once. An answer is told
// as a change of the description of the control that holds the keyboard (of the window itself
// when nothing does), carried in that event alone: the description a reader asks for is the
// control's own, so that a reader that reads the control as the keyboard reaches it (a focus
// moved in the same turn, or one it takes in later) does not say the answer a second time.
// UI thread only.
class NoticeTeller {
  public:
    // After a turn: adds to `events`, the turn's changes from `before` to `after`, the event that
    // tells what the turn brought, when `open` (a press was made a moment ago). A notice told
    // stands until the keyboard moves to another holder or the holder's own description changes;
    // a text it says already is not told again meanwhile.
    void tell(const Snapshot& before, const Snapshot& after, bool open, std::vector<Event>& events);

  private:
    std::string holder_;  // the key of the node the notice was told to
    std::string told_;
    std::string over_;  // the holder's own description when it was told
};

// The node that hears what a press brought: the focused one, else the window that has the
// keyboard, else the first window. -1 for an empty tree.
int notice_holder(const Snapshot& snapshot);

}  // namespace mirn::ui::atspi
