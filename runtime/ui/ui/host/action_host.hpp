#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/control_invocation.hpp"
#include "actions/invocation.hpp"
#include "actions/later_answer.hpp"
#include "actions/resource.hpp"
#include "toolkit/resource_operation.hpp"
#include "toolkit/widget.hpp"
#include "ui/host/action_dispatcher.hpp"
#include "ui/host/outcome.hpp"
#include "ui/host/outcome_store.hpp"

namespace mirn::ui::host {

// Writes the current frame as a PNG file at an absolute path; the engine's loop provides it.
using FrameSaver = std::function<std::expected<void, std::string>(const std::filesystem::path&)>;

// Performs an accessibility action of the node with an id, as a click or key press would; the
// engine's loop provides it. Answers why it could not.
using Activator = std::function<std::expected<void, std::string>(
    std::string_view id, std::string_view action, std::string_view value)>;

// Builds and lays out whatever of the tree is not built yet (the far items of lazily built
// lists), before the whole accessibility tree is read; the engine's loop provides it.
using TreeCompleter = std::function<void()>;

// Syncs the tree once, as the turn's sync would: a press from outside that queued no invocation
// is taken by its page now, and a page that saves the change itself begins that save.
using PressTaker = std::function<void()>;

// What every request of one turn is served against. The references are valid for that turn.
struct Turn {
    mirn::toolkit::Widget& root;
    ActionDispatcher* dispatcher = nullptr;   // none: the application registered no actions
    const FrameSaver* save_frame = nullptr;   // none: frames cannot be saved
    const Activator* activate = nullptr;      // none: nothing can be pressed from outside
    const TreeCompleter* complete = nullptr;  // none: the tree is read as it is built
    // Window units per unit of the widgets' own: the interface scale the content is drawn at.
    double zoom = 1.0;
    const PressTaker* take_press = nullptr;  // none: a press is taken at the turn's sync
};

// Answers automation requests against the widget tree and follows the invocations that are
// still running until they end. Transport-free: the bus service calls it with each request.
// UI thread only.
//
// Every invocation (Invoke, StartOperation, Dispatch) gets a fresh random id and ends in one
// outcome. A pending one is polled through the tree at every `poll_pending`; once final, its
// outcome stays for `poll` as OutcomeStore keeps it: until a caller polled it once, or for a
// minute. A message is cut to its first kilobyte.
class ActionHost {
  public:
    using IdSource = std::function<std::expected<actions::InvocationId, std::string>()>;

    // `app_id` goes into the context of invoked actions; `actor_id` (lower-case hex) is handed
    // to the tree with every operation.
    explicit ActionHost(std::string app_id, std::string actor_id = {}, IdSource ids = {});

    // The root's resource tree, a JSON array.
    std::string resources(const mirn::toolkit::Widget& root) const;
    // The resource a deep-link id resolves to, as JSON; "null" when none.
    std::string resource(const mirn::toolkit::Widget& root, std::string_view id) const;

    // Runs one action of one resource with its arguments (a JSON object; empty text is {}).
    // An action whose operation the dispatcher handles ("settings.action") is dispatched to
    // the application's registry; any other goes to the tree's start entry.
    Outcome invoke(const Turn& turn, std::string_view resource, std::string_view action,
                   std::string_view args);
    // Offers a named operation to the tree's start entry.
    Outcome start_operation(const Turn& turn, std::string_view name, std::uint8_t kind,
                            std::string_view payload);
    // Runs a typed action of the application's registry by name.
    Outcome dispatch(const Turn& turn, std::string_view action, std::string_view payload);
    // The current outcome of an invocation given as 32 hexadecimal digits, for any caller: a
    // final outcome, once polled, is no longer kept.
    Outcome poll(std::string_view invocation);

    // The root's state snapshot, "null" when it gives none.
    std::string snapshot(const mirn::toolkit::Widget& root) const;
    // The accessibility tree, a JSON array of its top-level nodes.
    // The tree with its bounds in window units: the widgets' own times `zoom`.
    std::string accessibility(const mirn::toolkit::Widget& root, double zoom = 1.0) const;
    // The hits of the root's search providers for the text, a JSON array.
    std::string search(const mirn::toolkit::Widget& root, std::string_view text) const;
    // Saves the current frame as a PNG in a new file at an absolute path; the error says why
    // it was not saved.
    std::expected<void, std::string> save_frame(const Turn& turn, std::string_view path) const;
    // Performs an action that a node of the accessibility tree lists, then runs at once the
    // control invocations it queued. The answer is that of the first such invocation (so a
    // pressed control bound to an operation can be polled); else, once `take_press` had the page
    // take the press, when it began a save of the page's own (actions::answer_later), that save's
    // answer:
    // pending until it has run, then completed or failed, and a Cancel withdraws it while it has
    // not begun; else completed. Each change's end is told to the tree, as for a change the
    // window's own input made.
    Outcome activate(const Turn& turn, std::string_view id, std::string_view action,
                     std::string_view value);

    // Takes the invocations that the tree's controls queued and runs them in order, each as an
    // Invoke (at most 64 a turn); a refused one is logged as "action dispatch failed". One
    // control's change runs at a time: while one is pending the others wait here, and a newer
    // change of the same action of the same resource takes the place of the one waiting (a
    // slider dragged or stepped while its last change runs sends what it shows next, rather
    // than changes refused as overlapping). A change refused at once while another caller's
    // operation runs is tried once more when no operation runs. Answers the outcome of each
    // change that ended or began here. Each runs the action the control carries (the one its
    // page showed), and every change's end, at once or once it finished running, is told to the
    // tree through `Widget::control_answered`, so that the page can say why a press was refused.
    std::vector<Outcome> serve_control_invocations(const Turn& turn);

    // Asks the tree once for each pending invocation, and ends each dispatch whose later answer
    // has come.
    void poll_pending(mirn::toolkit::Widget& root);
    // Also while a control's change waits to be run.
    bool has_pending() const {
        return !pending_.empty() || !answered_later_.empty() || !waiting_changes_.empty();
    }

    // The caller the requests being served come from: a bus name, empty for the program itself.
    // Only the caller that started an invocation may cancel it; its outcome counts against that
    // caller's bound in the store, though any caller may poll it.
    void set_caller(std::string caller) { caller_ = std::move(caller); }

    // Asks the tree to cancel a pending invocation of the current caller, and answers as `poll`
    // does: cancelled (or however it ended) once the tree ended it, pending while it winds down.
    // A dispatch answered later is withdrawn, and cancelled, while what it waits for has not begun.
    // A control's change that ends here is told to the tree as not done.
    Outcome cancel(mirn::toolkit::Widget& root, std::string_view invocation);

  private:
    struct Running {
        actions::InvocationId id;
        mirn::toolkit::OperationOrigin origin;
        std::string caller;
    };
    // A control invocation still running: its end is told to the tree.
    struct ControlRunning {
        actions::InvocationId id;
        std::string resource;
        std::string action;
        // The presses it answers: the one that made it, and those of the changes of the same
        // action it took the place of while they waited.
        std::vector<actions::PressId> presses;
    };

    std::expected<actions::InvocationId, Outcome> next_id();
    Outcome start(mirn::toolkit::Widget& root, const actions::InvocationId& id,
                  actions::OperationKind kind, std::string_view name, std::string_view payload,
                  mirn::toolkit::OperationOrigin origin);
    Outcome run_dispatch(ActionDispatcher& dispatcher, const actions::InvocationId& id,
                         std::string_view action, std::string_view payload);
    Outcome finish(Outcome outcome);
    Outcome finish_for(Outcome outcome, std::string caller);
    Outcome invoke_as(const Turn& turn, const actions::InvocationId& id, std::string_view resource,
                      std::string_view action, std::string_view args);
    // The part of an Invoke after the resource is known: `spec` is its action.
    Outcome invoke_spec(const Turn& turn, const actions::InvocationId& id,
                        const actions::ActionSpec& spec, actions::ActionContext context,
                        std::string_view args);
    Outcome invoke_control(const Turn& turn, const actions::ControlInvocation& invocation);
    // The answer of a control's running change that has ended (`outcome`), told once.
    void tell_control_end(mirn::toolkit::Widget& root, const Outcome& outcome);
    void tell_control_answer(mirn::toolkit::Widget& root, const Outcome& outcome,
                             std::string_view resource, std::string_view action,
                             const std::vector<actions::PressId>& presses);

    // A dispatch whose action answers later: pending until then. A cancel withdraws what it
    // waits for while that has not begun (LaterAnswer::withdraw); once begun it lands, and is
    // answered as it ends.
    struct AnsweredLater {
        actions::InvocationId id;
        actions::LaterAnswer answer;
        json::Value output;
        std::string caller;
    };

    bool answers_later(const actions::InvocationId& id) const;
    // Whether the control change run last is still pending.
    bool control_change_running();
    // A control's change to run once the one pending ends, in place of a waiting one it
    // supersedes.
    void hold_control_change(mirn::toolkit::Widget& root, actions::ControlInvocation invocation);
    // After a control's change failed: the changes waiting behind it are dropped, each told to
    // the tree as not done (kWithdrawnBehindRefusal), and those under way are withdrawn unless
    // they have begun.
    void withdraw_waiting_changes(mirn::toolkit::Widget& root);
    // Invokes a control's change; a pending one is the change running.
    Outcome run_control_change(const Turn& turn, const actions::ControlInvocation& invocation,
                               std::vector<actions::PressId> presses);
    Outcome withdraw(std::vector<AnsweredLater>::iterator later);

    std::string app_id_;
    std::string actor_id_;
    IdSource ids_;
    std::vector<Running> pending_;
    std::vector<ControlRunning> control_running_;
    std::vector<AnsweredLater> answered_later_;
    // Controls' changes waiting for the one pending, in the order they were first made.
    struct WaitingChange {
        actions::ControlInvocation invocation;
        // Refused once while another operation ran: it waits until none runs.
        bool refused_once = false;
        // The presses of the changes of the same action it took the place of: answered by it.
        std::vector<actions::PressId> replaced = {};
        std::vector<actions::PressId> presses() const;
    };
    std::deque<WaitingChange> waiting_changes_;
    std::optional<actions::InvocationId> running_change_;
    // Controls' changes under way when one before them failed: withdrawn where they wait, and
    // told to the tree as withdrawn once they end.
    std::vector<actions::InvocationId> withdrawn_behind_;
    OutcomeStore finished_;
    std::string caller_;
};

// The resource an id resolves to: the root's deep-link answer, else the resource of that id
// among those a widget below the root exposes (a button's control resource, say).
std::optional<actions::Resource> resolve_resource(const mirn::toolkit::Widget& root,
                                                  std::string_view id);

// The resource an invocation acts on: what `resolve_resource` finds, else any resource of the
// root's tree, so every item the tree lists can be invoked even where no deep link leads to it
// (an audio device's profile, say).
std::optional<actions::Resource> resolve_invocable_resource(const mirn::toolkit::Widget& root,
                                                            std::string_view id);

}  // namespace mirn::ui::host
