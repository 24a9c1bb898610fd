#pragma once

#include <optional>
#include <string>
#include <utility>

namespace settings::panes {

// The text a page shows in answer to the person's last press, and whether the page has shown
// it yet: a new answer is brought into view once (`answer_text`), and a page built again for
// another reason leaves the view where the person scrolled it. UI thread only.
class PressAnswer {
  public:
    // A new answer; the same text given again is news again (the person pressed again).
    void set(std::string text) {
        text_ = std::move(text);
        fresh_ = true;
    }
    void clear() {
        text_.reset();
        fresh_ = false;
    }
    const std::optional<std::string>& text() const { return text_; }
    // Whether the next page built is the first to show the answer; asking marks it shown.
    bool take_fresh() const { return std::exchange(fresh_, false); }

  private:
    std::optional<std::string> text_;
    // Asked from the pane's const view, which builds the page that shows it.
    mutable bool fresh_ = false;
};

}  // namespace settings::panes
