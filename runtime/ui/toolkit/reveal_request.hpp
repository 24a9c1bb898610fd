#pragma once

namespace mirn::toolkit {

// A widget that shows what the person must see now (the answer to a press, a form's refusal)
// asks to be brought into view by implementing this beside Widget. The loop asks the tree after
// each layout that built something new, and scrolls the first widget that asks into view.
class RevealRequester {
  public:
    virtual ~RevealRequester() = default;

    // Whether the widget asks to be shown; taking the request clears it.
    virtual bool take_reveal_request() = 0;

  protected:
    RevealRequester() = default;
    RevealRequester(const RevealRequester&) = default;
    RevealRequester& operator=(const RevealRequester&) = default;
};

}  // namespace mirn::toolkit
