#pragma once

// The press sweep: a person's hands press every enabled button, switch and list choice of a
// page, one after the other, in a window on an X server of the test's own; after each press the
// window is read once it has settled and the rules of a press are held against it:
//   - "silent":  the press is answered near its control by something of its own: the control
//                itself changes, a text comes in its row or under it in its card (over it at
//                the window's foot; where its row stood, for an item the press took away),
//                a way back takes the press's place, a form's field takes
//                the keyboard, a form's control that closed it hands the keyboard back to the
//                control that opened the form, in view, or the press leads to another page;
//                live values (clocks, meters)
//                are no answer, nor is an earlier press's answer in the same words still
//                standing (the page is opened anew before the press, to withdraw it);
//   - "far":     no refusal or failure the press brought stands away from its control (the
//                name of the card it stands in, right over it, changed with its state, is
//                none: a refused layout's card says so in its heading);
//   - "moved":   the pressed control, if it is still there, stands where it was pressed;
//   - "focus":   the keyboard's holder is on the page, in view, at the press or the next stop
//                (the page's first when none follows);
//   - "outside": every text the press brought lies wholly inside the window, or below or
//                above it while the press was answered in view;
//   - "keys":    a button or switch pressed by Space and by Return answers as by a click;
//   - "second":  a second click at the same place 150 ms later reaches the same control or
//                nothing;
//   - "words":   every text the press brought reads as words for a person;
//   - "still":   with nothing pressed for 10 s after the page's last press nothing in view
//                moves;
//   - "none":    the page offers something to press, also with its service stopped;
//   - "away":    under another program's lock, a control pressed and left for another page
//                before its refusal leaves that page as it was, and the refusal stands by the
//                control, naming it (a button's, the words said of its press), when the person
//                comes back.
// A broken rule is a finding; the tests compare the findings with the list of those still known.

#include <chrono>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/press_reading.hpp"
#include "support/press_words.hpp"
#include "support/running_app.hpp"
#include "support/x_presses.hpp"

namespace settings::testing {

struct SweepFinding {
    std::string page;     // the section's id ("time_date")
    std::string control;  // the pressed control's id
    std::string check;    // one of the rules above
    std::string detail;   // what was seen, for the failure's text
};

struct SweepPage {
    std::string section;  // as deep links name it ("time_date")
    std::string title;    // its heading ("Time & Date")
    // Its items' controls are pressed every way first, then their removals, each way on one
    // item, then the page's own controls, then the removals of the items those brought that no
    // item before offered: a removal takes with it the item's other controls and the items of
    // another list that belong to it (a printer's jobs), and a switch of the page's own may
    // empty the list (Wi-Fi off).
    bool removals_last = false;
};

class PressSweep {
  public:
    // The presses and the wheel go straight to the X server `display` (":N"), whose window
    // holds the keyboard already. `lock_held`: another program holds the preferences' lock
    // while this sweep presses, for `lock_wait` before a change is refused.
    PressSweep(RunningApp& app, const std::string& display, bool lock_held = false,
               std::chrono::milliseconds lock_wait = std::chrono::milliseconds(0));

    // Opens the page and presses through it, `limit` presses at most; the findings, named with
    // `condition` ("simulated", "lock held", ...) in their detail.
    std::vector<SweepFinding> sweep(const SweepPage& page, const std::string& condition,
                                    int limit = 240);

    // How many presses the sweeps made so far.
    int presses() const { return presses_; }

  private:
    enum class Way { Click, Space, Return };
    struct Pressed {
        AnswerKind answer = AnswerKind::None;
        nlohmann::json tree;  // once settled
        bool gone = false;    // the control is no longer where it was pressed
        double x = 0;
        double y = 0;
        std::set<std::string> said;  // the texts by the control that answered it
    };
    struct Context {
        const SweepPage& page;
        const std::string& condition;
        std::vector<SweepFinding>& findings;
        LiveTexts live;
        // What the press being judged brought by its control.
        std::set<std::string> said;
    };

    // The window's tree once it has stopped changing (a few seconds at most).
    nlohmann::json settled_tree(std::chrono::milliseconds at_least);
    nlohmann::json settled_tree() { return settled_tree(settle_); }
    bool open(const SweepPage& page);
    // Opens `other` as the person goes there once they see `pressed` took their press;
    // `answered_first`: the press's refusal stood by it, new since `before`, as they went.
    bool leave_for(const SweepPage& other, const nlohmann::json& pressed,
                   const nlohmann::json& before, bool& answered_first);
    // The control brought into view with the wheel, as a person scrolls to it; null when it
    // cannot be.
    nlohmann::json reach(const std::string& id, nlohmann::json& tree);
    // Puts the keyboard on the control as Tab would, without pressing it; whether it got there.
    // `seen`: the window as last seen settled.
    bool focus_without_pressing(const std::string& id, const nlohmann::json& seen);
    // Waits as a person who takes in what the last press brought before pressing again.
    void look_before_pressing_again();
    // Whether something holds the keyboard within `limit`.
    nlohmann::json holder_within(std::chrono::milliseconds limit);

    // One press of `control` by `way` (a list's: its next choice), checked against every rule
    // of one press.
    Pressed press(Context& context, const nlohmann::json& control, const nlohmann::json& tree,
                  Way way);
    // What answered the press, judged from the trees before and after it.
    AnswerKind judge(Context& context, const nlohmann::json& control, const nlohmann::json& before,
                     const nlohmann::json& after, double x, double y, Way way);
    // Whether the control's press waited on the lock or was refused for it: a control that saves.
    bool saves(Context& context, const nlohmann::json& control, const nlohmann::json& before,
               const nlohmann::json& after);
    // The press under the lock left for another page before its refusal comes.
    nlohmann::json leave_before_refusal(Context& context, const nlohmann::json& control,
                                        nlohmann::json tree);
    // A key press answered otherwise than the control's click may have found the page in
    // another state than the click did (a switch on, a block open): the control is clicked
    // twice, which brings a control of two states back to the state the key found, and the
    // second click's answer is returned; none when the control is not there to click.
    std::optional<AnswerKind> click_from_state_of_key(Context& context, const std::string& id,
                                                      std::set<std::string> said,
                                                      nlohmann::json& tree);
    // Nothing pressed for a while: nothing in view moves.
    void keep_still(Context& context);
    // Whether the keyboard's holder is a control like the pressed one: of its kind, or of the
    // kind of the control that asked the question it answers (a printer's "Remove…" for the
    // "Remove printer" of the printer before it).
    bool like(const nlohmann::json& holder, const nlohmann::json& pressed) const;

    RunningApp& app_;
    XPresses presses_at_;
    bool lock_held_;
    std::chrono::milliseconds lock_wait_;
    std::chrono::milliseconds settle_;
    WordsContext words_;
    int presses_ = 0;
    // For each control a press brought (a question's confirmation and way back), the kind of
    // the control pressed.
    std::map<std::string, std::string> asked_by_;
    // For each control a press brought with a form (its Cancel, its Create), the id of the
    // control whose press opened that form: the keyboard's place once the form goes.
    std::map<std::string, std::string> form_opened_by_;
    // The last press, its place (a click's), and the last change of the window seen.
    std::chrono::steady_clock::time_point pressed_at_;
    double last_x_ = -1.0;
    double last_y_ = -1.0;
    std::chrono::steady_clock::time_point changed_at_;
};

}  // namespace settings::testing
