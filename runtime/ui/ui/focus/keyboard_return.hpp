#pragma once

#include <optional>
#include <string>

#include "toolkit/widget.hpp"

namespace mirn::ui::focus {

// Where the keyboard goes when the control that held it comes back on its page opened anew. The
// control went with its page when another section's page took its place (opened by a link or a
// script, which leave the keyboard where it was), and the page opened again gives it the keyboard
// back by its id once it shows it. That page opens where it opens, not where the person left it,
// when the control comes only with the page's reading: the control may then stand out of the
// window, where a Space would press it unseen. It takes the keyboard back only when it stands in
// view, or when an answer to its press was brought into view with it; otherwise the first control
// of its page in view takes the keyboard. UI thread only.
class KeyboardReturn {
  public:
    // Before the sync: the accessible id of the scroll view showing the focused control (its
    // page), when the focused control was `found` in the window; the last one is kept while
    // nothing is, the control being awaited, or it went before the sync (its page replaced
    // outside it).
    void note(bool found, std::optional<std::string> page);
    // After a layout pass that left nothing holding the keyboard: whether the noted page went
    // from the window, another page shown in its place.
    void look(mirn::toolkit::Widget& root);
    // After the layout in which `returned` took the keyboard back by its id, nothing holding it
    // before: the control that takes it instead, or null to leave it with `returned`.
    // `answer_shown`: the layout brought an answer into view.
    mirn::toolkit::Widget* instead(mirn::toolkit::Widget& root,
                                   const mirn::toolkit::Widget& returned, bool answer_shown);

  private:
    std::optional<std::string> page_;
    bool page_left_ = false;
};

}  // namespace mirn::ui::focus
