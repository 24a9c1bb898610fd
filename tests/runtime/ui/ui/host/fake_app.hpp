/*
 * Serves as the application a host test drives, built from a root widget that owns a single pane.
 * The root publishes `demo_resource`, whose actions all come from `pass_through`: each handler
 * turns its arguments into JSON and hands them on under a fixed operation name. The pane's
 * `start_resource_operation` picks a behaviour by that name, and slow operations stay in
 * `running_` until `poll_resource_operation` ends or cancels them. Everything the host passes in
 * is recorded in the pane's public `calls`, `polls`, `cancels`, `answers` and `pending`, for tests
 * to inspect afterwards. `make_registry` separately parses "settings.action" payloads into
 * `SetAction`s that edit a `Document`.
 */
#pragma once

#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/action_args.hpp"
#include "actions/action_error.hpp"
#include "actions/action_param.hpp"
#include "actions/action_spec.hpp"
#include "actions/control_invocation.hpp"
#include "actions/registry.hpp"
#include "actions/resource.hpp"
#include "toolkit/child_walk.hpp"
#include "toolkit/widget.hpp"
#include "ui/host/search_query.hpp"

// A small application for the host to serve: a root with a resource tree, a snapshot, a search
// provider and an accessibility node, over one pane that runs the operations, and a registry
// of "settings.action" that writes keys into a map.
namespace mirn::ui::host::testing {

using Document = std::map<std::string, std::string>;

// Writes one key; refuses keys outside "demo.".
class SetAction final : public actions::TypedAction<Document> {
  public:
    SetAction(std::string key, std::string value)
        : key_(std::move(key)), value_(std::move(value)) {}

    std::string debug_text() const override { return "SetSetting(" + key_ + ")"; }
    std::expected<void, actions::ActionError> apply(Document& document) const override {
        // A key such as "demo.volume" is stored; a key such as "audio.volume" is rejected with the
        // message "unknown setting audio.volume" and leaves the map unchanged.
        if (!key_.starts_with("demo.")) {
            return std::unexpected(actions::ActionError::rejected("unknown setting " + key_));
        }
        document[key_] = value_;
        return {};
    }
    bool is_read_only() const override { return false; }
    // A second apply writes the same value under the same key, so the map ends up as it was after
    // the first.
    bool is_idempotent() const override { return true; }

  private:
    std::string key_;
    std::string value_;
};

inline actions::ActionRegistry<Document> make_registry() {
    actions::ActionRegistry<Document> registry;
    registry.insert("settings.action",
                    [](std::string_view payload)
                        -> std::expected<actions::TypedActionPtr<Document>, actions::ActionError> {
                        // Malformed JSON is handed back with the parser's own error, before any
                        // key is looked at.
                        auto args = actions::ActionArgs::from_json(payload);
                        if (!args) return std::unexpected(std::move(args).error());
                        auto key = args->text("key");
                        auto value = args->text("value");
                        // Both fields must be present as text; a payload with only "key" fails as
                        // invalid arguments under the action's name.
                        if (!key || !value) {
                            return std::unexpected(actions::ActionError::invalid_arguments(
                                "settings.action", "key and value are required"));
                        }
                        return std::make_unique<SetAction>(*key, *value);
                    });
    return registry;
}

// An action whose handler passes its arguments on as the payload of `operation`.
inline actions::ActionSpec pass_through(std::string id, std::string operation,
                                        actions::OperationKind kind,
                                        std::vector<actions::ActionParam> params = {}) {
    // The operation name is captured by value, so the handler stays valid after this function
    // returns; every call yields that name with the arguments re-encoded as JSON.
    auto handler = std::make_shared<const actions::ActionHandler>(
        [operation](const actions::ActionArgs& args)
            -> std::expected<actions::EncodedAction, actions::ActionError> {
            return actions::EncodedAction{operation, args.to_json()};
        });
    // The id is used both as the action's id and as its title.
    return actions::ActionSpec(id, id, "Runs " + operation, std::move(params), kind, operation,
                               std::move(handler));
}

inline actions::Resource demo_resource() {
    using actions::ActionParam;
    using actions::OperationKind;
    // The child item offers only "apply", without parameters, under the id "demo.item:7".
    auto item = actions::Resource("demo.item:7", "demo.item", "Item 7")
                    .with_action(pass_through("apply", "demo.apply", OperationKind::Effect));
    return actions::Resource("demo.root", "demo.root", "Demo")
        .with_action(pass_through(
            "set", "settings.action", OperationKind::Configuration,
            {ActionParam::choice("key", "Key"), ActionParam::choice("value", "Value")}))
        .with_action(pass_through(
            "apply", "demo.apply", OperationKind::Effect,
            {ActionParam::number("level", "Level").with_schema({0.0, 10.0}).optional()}))
        .with_action(pass_through("slow", "demo.slow", OperationKind::Effect))
        .with_action(pass_through("slow-fail", "demo.slow-fail", OperationKind::Effect))
        .with_action(pass_through("break", "demo.break", OperationKind::Effect))
        .with_action(pass_through("alone", "demo.alone", OperationKind::Effect))
        .with_action(pass_through("ignored", "demo.ignored", OperationKind::Effect))
        .with_child(std::move(item));
}

// The frame operations, which the host never calls.
class FakeWidget : public mirn::toolkit::Widget {
  public:
    // Only a view of the name is kept, so the text must outlive the widget; both subclasses pass
    // string literals.
    explicit FakeWidget(std::string_view name) : name_(name) {}

    std::string_view type_name() const override { return name_; }
    std::string_view widget_name() const override { return name_; }
    void sync(mirn::toolkit::SyncContext&) override {}
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext&) override { return {}; }
    void apply_layout(const mirn::toolkit::ComputedLayout&, mirn::toolkit::Point) override {}
    void draw(mirn::toolkit::Canvas&, const mirn::toolkit::DrawContext&) override {}
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event&,
                                          mirn::toolkit::EventContext&) override {
        return mirn::toolkit::EventFlow::Ignored;
    }

  private:
    std::string_view name_;
};

// Serves demo.apply at once, demo.slow and demo.slow-fail after two polls (or cancelled at the
// first poll that asks to cancel), fails demo.break, and serves demo.alone at once unless a slow
// one runs, as a device that takes one change at a time.
class FakePane final : public FakeWidget {
  public:
    struct Call {
        actions::OperationKind kind;
        std::string name;
        std::string payload;
        mirn::toolkit::OperationOrigin origin;
    };
    // Every start is recorded here first, including names the pane then reports as not handled.
    std::vector<Call> calls;
    // `polls` counts every poll, even for ids the pane does not know; `cancels` counts just the
    // polls that asked to cancel.
    int polls = 0;
    int cancels = 0;
    // Changes its controls made, for the host to take, and how each ended.
    std::deque<actions::ControlInvocation> changes;
    struct Answer {
        std::string resource;
        std::string action;
        std::optional<std::string> refusal;
    };
    std::vector<Answer> answers;

    void control_answered(std::string_view resource, std::string_view action,
                          mirn::actions::PressId, const std::optional<std::string>& refusal) override {
        answers.push_back({std::string(resource), std::string(action), refusal});
    }
    // The actions whose changes the host said were under way, in order.
    std::vector<std::string> pending;
    void control_pending(std::string_view, std::string_view action, mirn::actions::PressId,
                         const mirn::actions::LaterAnswer*) override {
        pending.emplace_back(action);
    }

    FakePane() : FakeWidget("FakePane") {}
    mirn::toolkit::Rect get_rect() const override { return {0, 0, 100, 40}; }
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override {
        mirn::toolkit::AccessibilityNode node;
        node.role = mirn::toolkit::Role::Button;
        node.label = "Apply";
        node.id = "demo.apply";
        node.focusable = true;
        node.actions = {mirn::toolkit::WidgetAction::Click};
        return node;
    }

    // Changes are handed out oldest first, one per call, until the queue is empty.
    std::optional<actions::ControlInvocation> take_control_invocation() override {
        if (changes.empty()) return std::nullopt;
        actions::ControlInvocation next = std::move(changes.front());
        changes.pop_front();
        return next;
    }

    mirn::toolkit::StartOutcome start_resource_operation(
        actions::InvocationId id, actions::OperationKind kind, std::string_view name,
        std::string_view payload, const mirn::toolkit::OperationOrigin& origin) override {
        calls.push_back({kind, std::string(name), std::string(payload), origin});
        if (name == "demo.apply") {
            // The result echoes the payload under "applied" and adds a "note" value that is plain
            // text rather than JSON.
            return mirn::toolkit::StartOutcome::completed(
                {{{"applied", std::string(payload)}, {"note", "not json"}}, std::nullopt});
        }
        if (name == "demo.slow" || name == "demo.slow-fail") {
            // The invocation id is kept so later polls can find it, with a counter starting at
            // zero.
            running_.push_back({id, name == "demo.slow-fail", 0});
            return mirn::toolkit::StartOutcome::pending();
        }
        if (name == "demo.break") return mirn::toolkit::StartOutcome::failed("disk full");
        if (name == "demo.alone") {
            // Any slow operation still in `running_` makes this one fail; once it has ended or
            // been cancelled, "alone" completes again.
            if (!running_.empty()) return mirn::toolkit::StartOutcome::failed("another one runs");
            return mirn::toolkit::StartOutcome::completed({});
        }
        // Any other name, such as "demo.ignored", is reported as not handled.
        return mirn::toolkit::StartOutcome::not_handled();
    }

    std::optional<mirn::toolkit::PollOutcome> poll_resource_operation(
        actions::InvocationId id, bool cancel, const mirn::toolkit::OperationOrigin&) override {
        ++polls;
        if (cancel) ++cancels;
        // A start of "demo.slow" followed by a poll leaves its counter at 1 and returns none; the
        // second poll brings it to 2, removes it and completes with "done". A cancel ends a
        // matching entry at once, at any count.
        for (auto it = running_.begin(); it != running_.end(); ++it) {
            if (it->id == id && cancel) {
                // The loop returns straight after each erase, so the invalidated iterator is never
                // advanced.
                running_.erase(it);
                return mirn::toolkit::PollOutcome::cancelled(id, "stopped on request");
            }
            if (it->id != id || ++it->polls < 2) continue;
            bool fails = it->fails;
            running_.erase(it);
            if (fails)
                return mirn::toolkit::PollOutcome::failed(id, "demo_failed", "it broke late");
            return mirn::toolkit::PollOutcome::completed(id, "done");
        }
        // Unknown or already finished ids get no outcome.
        return std::nullopt;
    }

  private:
    // A slow operation in progress: its id, whether it should end in failure, and how many polls
    // it has had.
    struct Running {
        actions::InvocationId id;
        bool fails = false;
        int polls = 0;
    };
    std::vector<Running> running_;
};

class FakeSearch final : public mirn::toolkit::SearchProvider, public SearchQuery {
  public:
    std::string_view provider_id() const override { return "demo.search"; }
    // Titles are lowercased but `text` is compared as given, so "net" finds Network while "Net"
    // finds nothing; empty text matches all three, up to `limit`. The third field joins a fixed
    // byte prefix with the lowercased title.
    std::vector<SearchHit> query(std::string_view text, std::size_t limit) const override {
        std::vector<SearchHit> hits;
        for (std::string title : {"Network", "Bluetooth", "Sound"}) {
            std::string lower = title;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (hits.size() < limit && lower.find(text) != std::string::npos) {
                hits.push_back({title, "Personal Settings",
                                "\x01"
                                "action\x1f" +
                                    lower,
                                std::nullopt, std::nullopt});
            }
        }
        return hits;
    }
};

// A provider the host cannot query.
class OpaqueSearch final : public mirn::toolkit::SearchProvider {
  public:
    // Unlike `FakeSearch`, this type does not derive from `SearchQuery`.
    std::string_view provider_id() const override { return "opaque"; }
};

class FakeRoot final : public FakeWidget {
  public:
    // The root owns its pane through `pane_`, which is set only here.
    FakeRoot() : FakeWidget("FakeRoot"), pane_(std::make_unique<FakePane>()) {}

    // The cast holds because `pane_` only ever holds the `FakePane` made in the constructor.
    FakePane& pane() { return static_cast<FakePane&>(*pane_); }

    mirn::toolkit::Rect get_rect() const override { return {0, 0, 1280, 800}; }
    // Both visitors reach exactly one child, the pane, so any walk of the tree finds the pane's
    // operations and accessibility node.
    void children(mirn::toolkit::ChildVisitor visit) const override { visit(*pane_); }
    void children_mut(mirn::toolkit::ChildVisitorMut visit) override { visit(*pane_); }
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override {
        mirn::toolkit::AccessibilityNode node;
        node.role = mirn::toolkit::Role::Window;
        node.label = "Demo";
        return node;
    }

    // The snapshot is a fixed JSON object with "ready" set to true.
    std::optional<std::string> state_snapshot() const override {
        return std::string(R"({"app":"io.mirn.settings","ready":true})");
    }
    // A fresh copy of the resource tree is built on each call.
    std::vector<actions::Resource> resources() const override { return {demo_resource()}; }
    // Deep links: "demo.link:<anything>" leads to the root resource.
    std::optional<actions::Resource> resource_by_id(std::string_view id) const override {
        // Any id with this prefix, such as "demo.link:abc", yields the whole root resource; all
        // other ids yield none.
        if (id.starts_with("demo.link:")) return demo_resource();
        return std::nullopt;
    }
    std::vector<std::shared_ptr<mirn::toolkit::SearchProvider>> search_provider() const override {
        // The provider that cannot be queried is listed first, ahead of the one that can.
        return {std::make_shared<OpaqueSearch>(), std::make_shared<FakeSearch>()};
    }

  private:
    mirn::toolkit::WidgetBox pane_;
};

}  // namespace mirn::ui::host::testing
