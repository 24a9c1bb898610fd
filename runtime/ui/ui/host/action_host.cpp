/*
 * Turns action requests from outside callers and from the widget tree's controls into Outcomes
 * keyed by invocation ids. An invocation resolves a resource in the root's tree and builds the
 * action's JSON. It then goes to the application's ActionDispatcher or starts an operation on the
 * root widget. Results not ready wait in pending_ or answered_later_ until poll_pending sees them
 * end. Finished outcomes are kept in finished_ under their caller until a poll takes them. Control
 * presses queue in waiting_changes_, merged per resource and action, and run one at a time; a
 * refused change withdraws those behind it.
 */
#include "ui/host/action_host.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

#include "actions/action_context.hpp"
#include "actions/action_error.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "log/log.hpp"
#include "ui/accessibility/tree.hpp"
#include "ui/accessibility/tree_json.hpp"
#include "ui/host/frame_file.hpp"
#include "ui/host/invocation_id.hpp"
#include "ui/host/json_fields.hpp"
#include "ui/host/resource_json.hpp"
#include "ui/host/search_query.hpp"
#include "ui/host/vocabulary.hpp"

namespace mirn::ui::host {
namespace {

// Bounds one call's work: how many invocations are taken from the root, how many queued changes
// are run, and how many presses activate drains.
constexpr std::size_t kControlInvocationsPerTurn = 64;
// The presses a waiting change answers besides its own, of those it took the place of.
constexpr std::size_t kReplacedPressesTold = 8;
// The limit handed to each provider's query, so an answer holds at most this many hits times the
// number of providers.
constexpr std::size_t kHitsPerProvider = 256;
// Messages may quote what a caller sent; an answer, and what is kept of it, stays small.
constexpr std::size_t kMessageBytes = 1024;

// A completed dispatch answers with the receipt's action name and actor id, not with the payload
// it applied.
json::Value receipt_output(const actions::DispatchReceipt& receipt) {
    return json::Value::Object{{"action", json::Value(receipt.action)},
                               {"actor_id", json::Value(receipt.actor_id)}};
}

// A start that fails gets the generic kOperationFailed code with the widget's message; only
// Completed carries an output, built from the start record.
Outcome from_start(const actions::InvocationId& id, const mirn::toolkit::StartOutcome& started) {
    switch (started.state) {
        case mirn::toolkit::StartOutcome::State::Completed:
            return Outcome::completed(id, result_output(started.record));
        case mirn::toolkit::StartOutcome::State::Pending:
            return Outcome::pending(id);
        case mirn::toolkit::StartOutcome::State::NotHandled:
            return Outcome::not_handled(id);
        case mirn::toolkit::StartOutcome::State::Failed:
            return Outcome::failed(id, code::kOperationFailed, started.message);
    }
    // Reached only for a state value outside the four handled above.
    return Outcome::not_handled(id);
}

// A completed operation's output is its poll message as a JSON string. A failure keeps the
// widget's own code unless that code is empty.
Outcome from_poll(const actions::InvocationId& id, const mirn::toolkit::PollOutcome& polled) {
    switch (polled.state) {
        case mirn::toolkit::PollOutcome::State::Completed:
            return Outcome::completed(id, json::Value(polled.message));
        case mirn::toolkit::PollOutcome::State::Failed:
            return Outcome::failed(id, polled.code.empty() ? code::kOperationFailed : polled.code,
                                   polled.message);
        case mirn::toolkit::PollOutcome::State::Cancelled:
            return Outcome::cancelled(id, polled.message);
    }
    // Reached only for a state value outside the three handled above, and treated as a failure.
    return Outcome::failed(id, code::kOperationFailed, polled.message);
}

// One JSON object per hit, tagged with the provider that gave it; subtitle and detail go through
// write_optional_text.
void write_hit(json::Writer& out, std::string_view provider, const SearchHit& hit) {
    out.begin_object();
    out.key("provider");
    out.string(provider);
    out.key("title");
    out.string(hit.title);
    write_optional_text(out, "subtitle", hit.subtitle);
    write_optional_text(out, "detail", hit.detail);
    out.key("group");
    out.string(hit.group);
    out.key("key");
    out.string(hit.key);
    out.end_object();
}

}  // namespace

namespace {

// A resource that a widget below the root exposes itself, such as a button's control resource.
// Widgets answer only their own resources (the children are not asked), so the host walks the
// tree, depth first in child order.
std::optional<actions::Resource> find_widget_resource(const mirn::toolkit::Widget& widget,
                                                      std::string_view id) {
    // A widget's own resources are searched before any child, so a match on a parent is found
    // before one deeper in the tree.
    for (const actions::Resource& own : widget.resources()) {
        if (const actions::Resource* found = actions::find_resource_in(own, id)) return *found;
    }
    std::optional<actions::Resource> result;
    widget.children([&](const mirn::toolkit::Widget& child) {
        // result is overwritten for each child in turn, so it ends empty unless the walk stopped
        // at a match.
        result = find_widget_resource(child, id);
        return result ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return result;
}

// The resources the widgets below the root expose; the root's own tree is left out, since what
// of it an id reaches is the root's deep-link answer.
std::optional<actions::Resource> find_resource_below(const mirn::toolkit::Widget& root,
                                                     std::string_view id) {
    std::optional<actions::Resource> result;
    root.children([&](const mirn::toolkit::Widget& child) {
        result = find_widget_resource(child, id);
        return result ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return result;
}

}  // namespace

// The root's deep-link lookup is asked first; only an id it does not answer is looked for among
// the widgets below.
std::optional<actions::Resource> resolve_resource(const mirn::toolkit::Widget& root,
                                                  std::string_view id) {
    if (auto linked = root.resource_by_id(id)) return linked;
    return find_resource_below(root, id);
}

std::optional<actions::Resource> resolve_invocable_resource(const mirn::toolkit::Widget& root,
                                                            std::string_view id) {
    if (auto found = resolve_resource(root, id)) return found;
    // The root's own resource trees come last, so an id both linked and exposed by the root
    // resolves to the deep-link answer.
    for (const actions::Resource& own : root.resources()) {
        if (const actions::Resource* found = actions::find_resource_in(own, id)) return *found;
    }
    return std::nullopt;
}

// An empty IdSource falls back to random_invocation_id, so ids_ is callable from construction on.
ActionHost::ActionHost(std::string app_id, std::string actor_id, IdSource ids)
    : app_id_(std::move(app_id)),
      actor_id_(std::move(actor_id)),
      ids_(ids ? std::move(ids) : IdSource(random_invocation_id)) {}

std::string ActionHost::resources(const mirn::toolkit::Widget& root) const {
    return resources_json(root.resources());
}

std::string ActionHost::resource(const mirn::toolkit::Widget& root, std::string_view id) const {
    std::optional<actions::Resource> found = resolve_resource(root, id);
    // An unknown id yields the JSON literal null rather than an error.
    return found ? resource_json(*found) : std::string("null");
}

// A failed id source is logged and becomes a failed Outcome with an empty invocation id. It does
// not pass through finish, so nothing is kept for a later poll.
std::expected<actions::InvocationId, Outcome> ActionHost::next_id() {
    auto id = ids_();
    if (!id) {
        log::warn("no invocation id",
                  {{log::field::kOp, "action_host"}, {log::field::kError, id.error()}});
        return std::unexpected(
            Outcome::failed({}, code::kInvocationIdUnavailable, std::move(id).error()));
    }
    return *id;
}

Outcome ActionHost::invoke(const Turn& turn, std::string_view resource_id,
                           std::string_view action_id, std::string_view args) {
    auto id = next_id();
    if (!id) return std::move(id).error();
    return invoke_as(turn, *id, resource_id, action_id, args);
}

// Every failure here passes through finish, so the caller can also learn it by polling the id. The
// quoted resource id goes through json::echo_prefix before it enters the message.
Outcome ActionHost::invoke_as(const Turn& turn, const actions::InvocationId& invocation,
                              std::string_view resource_id, std::string_view action_id,
                              std::string_view args) {
    std::optional<actions::Resource> resource = resolve_invocable_resource(turn.root, resource_id);
    if (!resource) {
        return finish(Outcome::failed(
            invocation, code::kUnknownResource,
            "no resource is known by the id \"" + json::echo_prefix(resource_id) + "\""));
    }
    const actions::ActionSpec* spec = resource->find_action(action_id);
    if (spec == nullptr) {
        return finish(Outcome::from_error(
            invocation, actions::ActionError::not_exported(resource_id, action_id)));
    }
    // The context carries the resource's labels and the application id; its last field is left
    // empty.
    actions::ActionContext context{spec->label(),    spec->description(), resource->id(),
                                   resource->kind(), resource->label(),   app_id_,
                                   std::string()};
    return invoke_spec(turn, invocation, *spec, std::move(context), args);
}

Outcome ActionHost::invoke_spec(const Turn& turn, const actions::InvocationId& invocation,
                                const actions::ActionSpec& spec, actions::ActionContext context,
                                std::string_view args) {
    // No arguments are read as an empty object, so an action without parameters can be invoked
    // with an empty string.
    auto encoded = spec.build_json(args.empty() ? std::string_view("{}") : args);
    if (!encoded) return finish(Outcome::from_error(invocation, encoded.error()));

    // The application's dispatcher wins when it knows the operation name. The settings action
    // without one fails here rather than reaching the widgets. Any other name becomes an operation
    // on the tree, tagged with this host's actor and the context.
    if (turn.dispatcher != nullptr && turn.dispatcher->handles(encoded->operation)) {
        return run_dispatch(*turn.dispatcher, invocation, encoded->operation, encoded->payload);
    }
    if (encoded->operation == kSettingsAction) {
        return finish(
            Outcome::failed(invocation, code::kNoActionRegistry,
                            "the application has no registry for \"" + encoded->operation + "\""));
    }
    return start(turn.root, invocation, spec.kind(), encoded->operation, encoded->payload,
                 mirn::toolkit::OperationOrigin{actor_id_, std::move(context)});
}

// A control invocation without a spec is resolved by its ids, as an outside invoke is. One with a
// spec uses that spec and the control's own labels, without searching the tree.
Outcome ActionHost::invoke_control(const Turn& turn, const actions::ControlInvocation& invocation) {
    const std::string args = invocation.arguments.to_json();
    if (!invocation.spec) return invoke(turn, invocation.resource, invocation.action, args);
    auto id = next_id();
    if (!id) return std::move(id).error();
    const actions::ActionSpec& spec = *invocation.spec;
    actions::ActionContext context{spec.label(),
                                   spec.description(),
                                   invocation.resource,
                                   invocation.resource_kind,
                                   invocation.resource_label,
                                   app_id_,
                                   std::string()};
    return invoke_spec(turn, *id, spec, std::move(context), args);
}

// The change's own press comes first, then those it replaced, newest first.
std::vector<actions::PressId> ActionHost::WaitingChange::presses() const {
    std::vector<actions::PressId> all{invocation.press};
    all.insert(all.end(), replaced.begin(), replaced.end());
    return all;
}

// Failed or cancelled outcomes are told as a refusal, using the outcome's message or a stock
// sentence, and completed ones as success. Pending and not-handled ones tell nothing. Each press
// is answered separately.
void ActionHost::tell_control_answer(mirn::toolkit::Widget& root, const Outcome& outcome,
                                     std::string_view resource, std::string_view action,
                                     const std::vector<actions::PressId>& presses) {
    std::optional<std::string> refusal;
    // A change withdrawn before it was carried out was not done either: its page shows what
    // holds again, as for a refusal.
    if (outcome.state == OutcomeState::Failed || outcome.state == OutcomeState::Cancelled) {
        refusal = outcome.message.value_or("That did not work.");
    } else if (outcome.state != OutcomeState::Completed) {
        return;
    }
    for (const actions::PressId press : presses) {
        root.control_answered(resource, action, press, refusal);
    }
}

void ActionHost::tell_control_end(mirn::toolkit::Widget& root, const Outcome& outcome) {
    // Only invocations recorded in control_running_ are told. Each is erased before telling, so a
    // second end for the same id does nothing.
    const auto control =
        std::ranges::find(control_running_, outcome.invocation, &ControlRunning::id);
    if (control == control_running_.end()) return;
    const ControlRunning ended = *control;
    control_running_.erase(control);
    const auto behind = std::ranges::find(withdrawn_behind_, ended.id);
    if (behind != withdrawn_behind_.end()) {
        withdrawn_behind_.erase(behind);
        // Withdrawn behind a refusal the page says already; one that had begun ends as it did.
        if (outcome.state != OutcomeState::Completed) {
            for (const actions::PressId press : ended.presses) {
                root.control_answered(ended.resource, ended.action, press,
                                      std::string(kWithdrawnBehindRefusal));
            }
            return;
        }
    }
    tell_control_answer(root, outcome, ended.resource, ended.action, ended.presses);
    // Only a failure withdraws the changes behind it. A cancellation answers its own presses but
    // leaves the queue as it is.
    if (outcome.state == OutcomeState::Failed) withdraw_waiting_changes(root);
}

void ActionHost::withdraw_waiting_changes(mirn::toolkit::Widget& root) {
    // Made after the refused change, they were made on the page as it stood with that change
    // in it: carried out later, they would land behind a "not saved" the person already read.
    for (const WaitingChange& waiting : std::exchange(waiting_changes_, {})) {
        for (const actions::PressId press : waiting.presses()) {
            root.control_answered(waiting.invocation.resource, waiting.invocation.action, press,
                                  std::string(kWithdrawnBehindRefusal));
        }
    }
    // Those already handed on (a press from outside runs at once) are withdrawn where they
    // wait, unless they have begun; each ends at a later poll.
    for (const ControlRunning& control : control_running_) {
        // Each running id is recorded once. Ones in pending_ are asked to stop at poll_pending,
        // through the withdrawn flag it passes.
        if (std::ranges::find(withdrawn_behind_, control.id) != withdrawn_behind_.end()) continue;
        withdrawn_behind_.push_back(control.id);
        const auto later = std::ranges::find(answered_later_, control.id, &AnsweredLater::id);
        // A later answer is asked to withdraw now. Whether it succeeds is not used here: either
        // way the change ends at a later poll, and tell_control_end then chooses what the page
        // hears.
        if (later != answered_later_.end()) (void)later->answer.withdraw();
    }
}

// The kind arrives as a raw byte and is cast to OperationKind as is; the origin carries the actor
// with no action context.
Outcome ActionHost::start_operation(const Turn& turn, std::string_view name, std::uint8_t kind,
                                    std::string_view payload) {
    auto id = next_id();
    if (!id) return std::move(id).error();
    return start(turn.root, *id, static_cast<actions::OperationKind>(kind), name, payload,
                 mirn::toolkit::OperationOrigin{actor_id_, std::nullopt});
}

Outcome ActionHost::start(mirn::toolkit::Widget& root, const actions::InvocationId& id,
                          actions::OperationKind kind, std::string_view name,
                          std::string_view payload, mirn::toolkit::OperationOrigin origin) {
    // The tree's outermost start entry: the root's own, which falls back through the
    // children's start and invoke entries.
    mirn::toolkit::StartOutcome started =
        root.start_resource_operation_with_document(id, kind, name, payload, origin);
    Outcome outcome = from_start(id, started);
    if (outcome.state == OutcomeState::Pending) {
        // A pending start is recorded with the caller current now, so its end is kept for that
        // caller even if another caller is served when it finishes.
        pending_.push_back(Running{id, std::move(origin), caller_});
        return outcome;
    }
    return finish(std::move(outcome));
}

Outcome ActionHost::dispatch(const Turn& turn, std::string_view action, std::string_view payload) {
    auto id = next_id();
    if (!id) return std::move(id).error();
    if (turn.dispatcher == nullptr) {
        return finish(Outcome::failed(*id, code::kNoActionRegistry,
                                      "the application registered no actions"));
    }
    return run_dispatch(*turn.dispatcher, *id, action, payload);
}

Outcome ActionHost::run_dispatch(ActionDispatcher& dispatcher, const actions::InvocationId& id,
                                 std::string_view action, std::string_view payload) {
    (void)actions::take_later_answer();
    auto receipt = dispatcher.dispatch(action, payload);
    std::optional<actions::LaterAnswer> later = actions::take_later_answer();
    // When the dispatch fails, any later answer it registered is dropped with it.
    if (!receipt) return finish(Outcome::from_error(id, receipt.error()));
    if (later) {
        answered_later_.push_back({id, std::move(*later), receipt_output(*receipt), caller_});
        // A deferred dispatch stays out of finished_ until poll_pending sees its answer given; the
        // receipt output is kept for that moment.
        return Outcome::pending(id);
    }
    return finish(Outcome::completed(id, receipt_output(*receipt)));
}

bool ActionHost::answers_later(const actions::InvocationId& id) const {
    return std::ranges::find(answered_later_, id, &AnsweredLater::id) != answered_later_.end();
}

Outcome ActionHost::finish(Outcome outcome) { return finish_for(std::move(outcome), caller_); }

// Messages over kMessageBytes are cut to that prefix before being kept. finish_for lets
// poll_pending file an outcome under the caller that began it rather than the current one.
Outcome ActionHost::finish_for(Outcome outcome, std::string caller) {
    if (outcome.message && outcome.message->size() > kMessageBytes) {
        outcome.message = json::echo_prefix(*outcome.message, kMessageBytes);
    }
    finished_.keep(outcome, std::move(caller));
    return outcome;
}

namespace {

// An id that does not parse gives a failed outcome with an empty invocation id, quoting a bounded
// prefix of what was sent.
std::expected<actions::InvocationId, Outcome> parse_polled(std::string_view invocation) {
    std::optional<actions::InvocationId> id = parse_invocation_hex(invocation);
    if (!id) {
        return std::unexpected(Outcome::failed({}, code::kUnknownInvocation,
                                               "\"" + json::echo_prefix(invocation) +
                                                   "\" is not an invocation id (32 hexadecimal "
                                                   "digits)"));
    }
    return *id;
}

Outcome unknown(const actions::InvocationId& id) {
    return Outcome::failed(id, code::kUnknownInvocation, "no invocation with this id is known");
}

}  // namespace

// Running operations and deferred answers are looked up first, then kept results. take removes a
// kept result, so a second poll of the same finished id answers unknown.
Outcome ActionHost::poll(std::string_view invocation) {
    auto id = parse_polled(invocation);
    if (!id) return std::move(id).error();
    for (const Running& running : pending_) {
        if (running.id == *id) return Outcome::pending(*id);
    }
    if (answers_later(*id)) return Outcome::pending(*id);
    std::optional<Outcome> kept = finished_.take(*id);
    return kept ? std::move(*kept) : unknown(*id);
}

// Deferred answers are tried first, then running operations. An id in neither falls back to poll,
// which returns a kept result or unknown.
Outcome ActionHost::cancel(mirn::toolkit::Widget& root, std::string_view invocation) {
    auto id = parse_polled(invocation);
    if (!id) return std::move(id).error();
    const auto later = std::ranges::find(answered_later_, *id, &AnsweredLater::id);
    if (later != answered_later_.end()) {
        Outcome outcome = withdraw(later);
        // A control's change withdrawn here ends for its page too.
        if (outcome.state != OutcomeState::Pending) tell_control_end(root, outcome);
        return outcome;
    }
    const auto running = std::ranges::find(pending_, *id, &Running::id);
    if (running == pending_.end()) return poll(invocation);
    if (running->caller != caller_) {
        return Outcome::failed(*id, code::kUnknownInvocation,
                               "this invocation was started by another caller");
    }
    // Passing true asks the operation to stop. No answer yet means it has not stopped, and it
    // stays in pending_.
    std::optional<mirn::toolkit::PollOutcome> answer =
        root.poll_resource_operation(running->id, true, running->origin);
    if (!answer) return Outcome::pending(*id);
    // The caller learns the end from this answer, as from a poll: nothing is kept for it.
    pending_.erase(running);
    Outcome outcome = finish(from_poll(*id, *answer));
    // The outcome goes straight back to this caller, so the copy finish kept is discarded.
    finished_.take(*id);
    tell_control_end(root, outcome);
    return outcome;
}

Outcome ActionHost::withdraw(std::vector<AnsweredLater>::iterator later) {
    const actions::InvocationId id = later->id;
    if (later->caller != caller_) {
        return Outcome::failed(id, code::kUnknownInvocation,
                               "this invocation was started by another caller");
    }
    // A change that waits (for another program's lock, say) and has not begun is withdrawn and
    // never lands; one under way is answered as it ends, at a later poll.
    if (!later->answer.withdraw()) return Outcome::pending(id);
    answered_later_.erase(later);
    Outcome outcome = finish(Outcome::cancelled(id, "withdrawn before it was carried out"));
    // As with cancel, the caller has the outcome now, so the kept copy is discarded.
    finished_.take(id);
    return outcome;
}

// Each pass ends any finished operations and deferred answers, telling their controls. It then
// drops control records whose invocation is gone. Last it trims withdrawn_behind_ to ids still in
// control_running_, so that list never names a change no longer tracked.
void ActionHost::poll_pending(mirn::toolkit::Widget& root) {
    auto ended = [&](const Outcome& outcome) { tell_control_end(root, outcome); };
    std::erase_if(pending_, [&](const Running& running) {
        // A control's change withdrawn behind a refusal is asked to stop while it waits.
        const bool withdrawn =
            std::ranges::find(withdrawn_behind_, running.id) != withdrawn_behind_.end();
        std::optional<mirn::toolkit::PollOutcome> answer =
            root.poll_resource_operation(running.id, withdrawn, running.origin);
        if (!answer) return false;
        ended(finish_for(from_poll(running.id, *answer), running.caller));
        return true;
    });
    std::erase_if(answered_later_, [&](AnsweredLater& later) {
        std::optional<actions::LaterAnswer::Result> answer = later.answer.given();
        if (!answer) return false;
        // A given result becomes completed, with the output kept at dispatch time, or failed with
        // the result's error.
        ended(finish_for(*answer ? Outcome::completed(later.id, std::move(later.output))
                                 : Outcome::from_error(later.id, answer->error()),
                         std::move(later.caller)));
        return true;
    });
    // An invocation cancelled or dropped elsewhere has nothing more to tell.
    std::erase_if(control_running_, [&](const ControlRunning& control) {
        return std::ranges::find(pending_, control.id, &Running::id) == pending_.end() &&
               !answers_later(control.id);
    });
    std::erase_if(withdrawn_behind_, [&](const actions::InvocationId& id) {
        return std::ranges::find(control_running_, id, &ControlRunning::id) ==
               control_running_.end();
    });
}

// A root without a snapshot answers the JSON literal null.
std::string ActionHost::snapshot(const mirn::toolkit::Widget& root) const {
    std::optional<std::string> snapshot = root.state_snapshot();
    return snapshot ? std::move(*snapshot) : std::string("null");
}

std::string ActionHost::accessibility(const mirn::toolkit::Widget& root, double zoom) const {
    std::vector<accessibility::TreeNode> tree = accessibility::build_tree(root);
    // At zoom 2 a node bounded by (10, 20, 30, 40) is reported as (20, 40, 60, 80). Children are
    // scaled recursively through the self-passing lambda.
    if (zoom != 1.0) {
        const auto scale = [zoom](auto& self, std::vector<accessibility::TreeNode>& nodes) -> void {
            for (accessibility::TreeNode& node : nodes) {
                mirn::toolkit::Rect& r = node.node.bounds;
                r = {r.x0 * zoom, r.y0 * zoom, r.x1 * zoom, r.y1 * zoom};
                self(self, node.children);
            }
        };
        scale(scale, tree);
    }
    return accessibility::tree_json(tree);
}

std::string ActionHost::search(const mirn::toolkit::Widget& root, std::string_view text) const {
    json::Writer out;
    out.begin_array();
    // Providers that do not implement SearchQuery are skipped. Hits appear grouped by provider, in
    // the order root.search_provider() gives them.
    for (const std::shared_ptr<mirn::toolkit::SearchProvider>& provider : root.search_provider()) {
        const auto* queryable = dynamic_cast<const SearchQuery*>(provider.get());
        if (queryable == nullptr) continue;
        for (const SearchHit& hit : queryable->query(text, kHitsPerProvider)) {
            write_hit(out, provider->provider_id(), hit);
        }
    }
    out.end_array();
    return std::move(out).text();
}

// Once the running change's id is in neither pending_ nor answered_later_, running_change_ is
// cleared, which lets the next waiting change start.
bool ActionHost::control_change_running() {
    if (!running_change_) return false;
    const bool running = std::ranges::find(pending_, *running_change_, &Running::id) !=
                             pending_.end() ||
                         answers_later(*running_change_);
    if (!running) running_change_.reset();
    return running;
}

void ActionHost::hold_control_change(mirn::toolkit::Widget& root,
                                     actions::ControlInvocation invocation) {
    // Not in force until it has run: its control says so meanwhile.
    root.control_pending(invocation.resource, invocation.action, invocation.press, nullptr);
    const auto same = std::ranges::find_if(waiting_changes_, [&](const WaitingChange& waiting) {
        return waiting.invocation.resource == invocation.resource &&
               waiting.invocation.action == invocation.action;
    });
    // A newer press of the same resource and action takes over the waiting one's place in the
    // queue and resets refused_once.
    if (same != waiting_changes_.end()) {
        // The press it replaces is answered by it. A slider dragged while a change runs replaces
        // one press a turn; each answer told walks the whole tree, so only the latest few are
        // told, which a drag's earlier steps need no more than the last.
        // Newest first.
        std::vector<actions::PressId> replaced = same->presses();
        // During a 20-step drag this keeps the latest press plus the 8 before it; older presses
        // are no longer answered.
        if (replaced.size() > kReplacedPressesTold) replaced.resize(kReplacedPressesTold);
        *same = WaitingChange{std::move(invocation), false, std::move(replaced)};
        return;
    }
    // A first change for a control joins the back of the queue.
    waiting_changes_.push_back(WaitingChange{std::move(invocation)});
}

namespace {

void warn_refused(const Outcome& outcome, std::string_view action) {
    log::warn("action dispatch failed", {{log::field::kError, outcome.message.value_or("")},
                                         {log::field::kAction, std::string(action)}});
}

}  // namespace

// A pending change becomes the running one and is recorded for its page. Its control is marked
// pending again, now with the deferred answer when the dispatcher gave one.
Outcome ActionHost::run_control_change(const Turn& turn,
                                       const actions::ControlInvocation& invocation,
                                       std::vector<actions::PressId> presses) {
    Outcome outcome = invoke_control(turn, invocation);
    if (outcome.state == OutcomeState::Pending) {
        running_change_ = outcome.invocation;
        control_running_.push_back(
            {outcome.invocation, invocation.resource, invocation.action, std::move(presses)});
        const auto later = std::ranges::find(answered_later_, outcome.invocation, &AnsweredLater::id);
        turn.root.control_pending(invocation.resource, invocation.action, invocation.press,
                                  later != answered_later_.end() ? &later->answer : nullptr);
    }
    return outcome;
}

std::vector<Outcome> ActionHost::serve_control_invocations(const Turn& turn) {
    // Every invocation taken this turn is queued before any runs, so presses of one control made
    // in the same turn merge into one change.
    for (std::size_t taken = 0; taken < kControlInvocationsPerTurn; ++taken) {
        std::optional<actions::ControlInvocation> next = turn.root.take_control_invocation();
        if (!next) break;
        hold_control_change(turn.root, std::move(*next));
    }
    std::vector<Outcome> outcomes;
    // Changes run one at a time: a pending outcome sets running_change_, and the loop then waits
    // for a later call. A change refused once waits until no operation is pending before its
    // second try.
    while (outcomes.size() < kControlInvocationsPerTurn && !waiting_changes_.empty() &&
           !control_change_running() &&
           (!waiting_changes_.front().refused_once || pending_.empty())) {
        WaitingChange next = std::move(waiting_changes_.front());
        waiting_changes_.pop_front();
        Outcome outcome = run_control_change(turn, next.invocation, next.presses());
        // The first refusal while other operations run is not told. The change returns to the
        // front, and the loop condition then holds it until pending_ empties.
        if (outcome.state == OutcomeState::Failed && !next.refused_once && !pending_.empty()) {
            // Another caller's operation runs, which may be all that stood in the way.
            next.refused_once = true;
            waiting_changes_.push_front(std::move(next));
            continue;
        }
        if (outcome.state == OutcomeState::Failed) warn_refused(outcome, next.invocation.action);
        // Pending outcomes tell nothing here; their presses are answered when tell_control_end
        // sees them end.
        tell_control_answer(turn.root, outcome, next.invocation.resource, next.invocation.action,
                            next.presses());
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

// Drives a control from outside. Invocations its activation queued run at once, without waiting
// for a running change, and the first outcome answers the caller.
Outcome ActionHost::activate(const Turn& turn, std::string_view element, std::string_view action,
                             std::string_view value) {
    auto id = next_id();
    if (!id) return std::move(id).error();
    if (turn.activate == nullptr || !*turn.activate) {
        return finish(Outcome::failed(*id, code::kActivationFailed,
                                      "this window cannot be operated from outside"));
    }
    // Only a save that this press began may answer it.
    (void)actions::take_later_answer();
    if (auto done = (*turn.activate)(element, action, value); !done) {
        return finish(Outcome::failed(*id, code::kActivationFailed, std::move(done).error()));
    }
    // The caller waits for the answer: what the action queued runs now, in place of a change
    // of the same control still waiting.
    std::optional<Outcome> first;
    for (std::size_t taken = 0; taken < kControlInvocationsPerTurn; ++taken) {
        std::optional<actions::ControlInvocation> next = turn.root.take_control_invocation();
        if (!next) break;
        std::vector<actions::PressId> presses{next->press};
        // Waiting changes of the same control are dropped, and their presses join this run so they
        // are answered with it.
        std::erase_if(waiting_changes_, [&](const WaitingChange& waiting) {
            const bool same = waiting.invocation.resource == next->resource &&
                              waiting.invocation.action == next->action;
            if (same) std::ranges::copy(waiting.presses(), std::back_inserter(presses));
            return same;
        });
        Outcome outcome = run_control_change(turn, *next, presses);
        if (outcome.state == OutcomeState::Failed) warn_refused(outcome, next->action);
        // Told to the page as a press's answer is, however the press came.
        if (outcome.state != OutcomeState::Pending) {
            tell_control_answer(turn.root, outcome, next->resource, next->action, presses);
        }
        if (!first) first = std::move(outcome);
    }
    if (first) return std::move(*first);
    // A press that queued no invocation but whose page began saving its change is answered by
    // that save: completed only once it is stored, failed when it was not. The page takes the
    // press at a sync, after the invocations were taken, so that none of them goes with a page
    // built anew.
    if (turn.take_press != nullptr && *turn.take_press) (*turn.take_press)();
    if (std::optional<actions::LaterAnswer> saved = actions::take_later_answer()) {
        // A save already answered finishes now. Otherwise it is kept in answered_later_, output as
        // the action name, and the caller polls it.
        if (std::optional<actions::LaterAnswer::Result> answer = saved->given()) {
            return finish(*answer ? Outcome::completed(*id, json::Value(std::string(action)))
                                  : Outcome::from_error(*id, answer->error()));
        }
        answered_later_.push_back(
            {*id, std::move(*saved), json::Value(std::string(action)), caller_});
        return Outcome::pending(*id);
    }
    // An activation that queued nothing and began no save completes at once, its output being the
    // action name.
    return finish(Outcome::completed(*id, json::Value(std::string(action))));
}

std::expected<void, std::string> ActionHost::save_frame(const Turn& turn,
                                                        std::string_view path) const {
    // A missing or empty callback is refused without logging; only a failed save is logged.
    // Neither result enters finished_.
    if (turn.save_frame == nullptr || !*turn.save_frame) {
        return std::unexpected(std::string("this program cannot save frames"));
    }
    auto saved = save_new_frame(*turn.save_frame, path);
    if (!saved) {
        log::warn("frame not saved",
                  {{log::field::kOp, "save_frame"}, {log::field::kError, saved.error()}});
    }
    return saved;
}

}  // namespace mirn::ui::host
