#pragma once

// The saves of the changes a person makes in a page's controls, as the pane base keeps them, so
// that every page keeps one rule: a change shows as waiting in its own control until its save
// answers; a refusal names the control by its label; nothing waiting behind a refusal lands; and
// a press from outside (the action host's Activate) is answered by its save, never before.
//
// A change reaches its save one of two ways. A control bound to an action has its change run by
// the action host, which tells the page when it is under way (`pending`) and how it ended
// (`answered`). A page that saves a control's change itself begins the save with `begin`, whose
// answer the save gives wherever it runs, the page open or not. UI thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/later_answer.hpp"
#include "preferences/waits_for_lock.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes {

// What a control whose change waits adds to its description: why it waits, as its save or the
// page knows it. Another program's lock only while that program holds it (kLockWaitNote, which
// the save tells through its answer), a service by its name (the page's words), else no more
// than that it has not been done.
inline constexpr std::string_view kWaitingNote = settings::kLockWaitNote;
inline constexpr std::string_view kNotSavedYet = "Not saved yet";
inline constexpr std::string_view kNotDoneYet = "Not done yet";

// Why the change of the control bound to `action` of `resource` waits, in the page's words (a
// service that has not answered yet, by its name); none when the page knows nothing more.
using WaitingWords = std::function<std::optional<std::string>(std::string_view resource,
                                                              std::string_view action)>;

// The refusal of a save of the control `id` ("\"<id>\" was not saved: <why>"), as the page base
// words it once it has put the control's label in place of the id.
std::string control_not_saved(std::string_view id, std::string_view why);

// The accessible label of the control with `id` on `page` (or keeping its value under that entry
// of the control document); none when the page shows none.
std::optional<std::string> control_label(const mirn::toolkit::Widget& page, std::string_view id);
// The accessible label of the control whose changes `action` of `resource` carries out.
std::optional<std::string> bound_control_label(const mirn::toolkit::Widget& page,
                                               std::string_view resource, std::string_view action);
// That control as a refusal names it: by its label, and whether it holds a setting (a switch,
// a slider, a list of choices, a field) rather than being a button that does something.
struct PressedControl {
    std::string label;
    bool setting = true;
};
std::optional<PressedControl> bound_control(const mirn::toolkit::Widget& page,
                                          std::string_view resource, std::string_view action);

class ControlSaves {
  public:
    ControlSaves() = default;
    ControlSaves(const ControlSaves&) = delete;
    ControlSaves& operator=(const ControlSaves&) = delete;
    // Saves and changes the action host runs that have not answered when the page closes are
    // kept for the next page of the same kind (`resume`): it shows them waiting, and says a
    // refusal that came meanwhile.
    ~ControlSaves();

    // A change the action host ran for a page of kind `page_key` that has closed was answered
    // while another page was open: a page of that kind no longer shows it waiting.
    static void forget_left_change(std::string_view page_key, std::string_view resource,
                                   std::string_view action);

    // The save of the change made in the controls `ids` begins: each is named by its id or by
    // the entry of the control document it keeps its value in. Whoever runs the save gives the
    // answer, on any thread; a press from outside is answered by it.
    // `named`: the save's refusal comes in the page's words already (Pane::setting_save_began).
    mirn::actions::LaterAnswer begin(std::vector<std::string> ids, bool named = false);

    // The action host runs the change of the control bound to `action` of `resource`, answered
    // by `answer` when that is known; true when it was not known to wait, or the answer is new.
    bool pending(std::string_view resource, std::string_view action,
                 const mirn::actions::LaterAnswer* answer = nullptr);
    // It has ended, however; true when it was known to wait.
    bool answered(std::string_view resource, std::string_view action);

    // A refused save, by the first control it saved.
    struct Refused {
        std::string control;
        std::string why;
        // `why` names the control by its label already, as the page says it.
        bool named = false;
    };
    // What came of the saves since the last look.
    struct Answers {
        // A control no longer waits.
        bool changed = false;
        // A save landed after the last refusal: what that refusal said no longer holds.
        bool saved = false;
        // A save was withdrawn by a Cancel before it ran: nothing of it landed.
        bool cancelled = false;
        // The first refusal (a save withdrawn by a Cancel or behind a refusal is none).
        std::optional<Refused> refused;
    };
    // Takes the answers given since the last call, in the order the saves began. A refused save
    // withdraws the page's saves begun after it that have not begun to run.
    Answers take_answers();

    // The refusal of the change of the control bound to `action` of `resource`, told while the
    // page does not show that control (a page built anew that still reads its service): it is
    // named once a page shows the control. A later answer drops it (`drop_unnamed`).
    struct Unnamed {
        std::string resource;
        std::string action;
        mirn::actions::PressId press = mirn::actions::kNoPress;
        std::string refusal;
    };
    void name_later(Unnamed refusal) { unnamed_ = std::move(refusal); }
    void drop_unnamed() { unnamed_.reset(); }
    // The refusal kept by `name_later`, once `page` shows its control.
    std::optional<Unnamed> take_nameable(const mirn::toolkit::Widget& page);

    // Whether a change of the page's waits for its save.
    bool waiting() const { return !saves_.empty() || !actions_.empty(); }
    // Marks each control of `page` whose change waits, saying why (`words` of the page for a
    // running change, when no answer knows better); the page is built anew meanwhile. True when
    // a control's mark changed.
    bool mark(mirn::toolkit::Widget& page, const WaitingWords& words = {}) const;

    // The page of this kind (`page_key`) is shown: it takes the saves an earlier page of the
    // same kind left unanswered. Called once, at the first sync; the key stays for the close.
    void resume(std::string page_key);

  private:
    struct Save {
        std::vector<std::string> ids;
        mirn::actions::LaterAnswer answer;
        bool withdrawn = false;
        // Begun after a save that was refused, and already running then, so it could not be
        // withdrawn: its own refusal is not said over the first one, which the person reads.
        bool behind_refusal = false;
        bool named = false;
    };
    struct Action {
        std::string resource;
        std::string action;
        std::optional<mirn::actions::LaterAnswer> answer;
    };

    std::deque<Save> saves_;
    std::vector<Action> actions_;
    std::optional<std::string> page_key_;
    std::optional<Unnamed> unnamed_;
};

}  // namespace settings::panes
