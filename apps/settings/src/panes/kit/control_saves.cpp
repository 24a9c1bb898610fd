#include "panes/kit/control_saves.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings_store/saves_wait.hpp"
#include "ui/controls/control.hpp"

namespace settings::panes {
namespace {

using mirn::toolkit::Walk;
using mirn::toolkit::Widget;

template <class Visit>
void each_control(Widget& widget, const Visit& visit) {
    if (auto* control = dynamic_cast<mirn::ui::controls::Control*>(&widget)) visit(*control);
    widget.children_mut([&](Widget& child) {
        each_control(child, visit);
        return Walk::Continue;
    });
}

// The accessible node of the first widget under `widget` that `matches` and has a label.
template <class Matches>
std::optional<mirn::toolkit::AccessibilityNode> node_where(const Widget& widget,
                                                           const Matches& matches) {
    if (matches(widget)) {
        if (auto node = widget.accessibility(); node && !node->label.empty()) return node;
    }
    std::optional<mirn::toolkit::AccessibilityNode> found;
    widget.children([&](const Widget& child) {
        found = node_where(child, matches);
        return found ? Walk::Stop : Walk::Continue;
    });
    return found;
}

template <class Matches>
std::optional<std::string> label_where(const Widget& widget, const Matches& matches) {
    std::optional<mirn::toolkit::AccessibilityNode> node = node_where(widget, matches);
    if (!node) return std::nullopt;
    return std::move(node->label);
}

}  // namespace

std::string control_not_saved(std::string_view id, std::string_view why) {
    return "\"" + std::string(id) + "\" was not saved: " + std::string(why);
}

std::optional<std::string> control_label(const Widget& page, std::string_view id) {
    return label_where(page, [&](const Widget& widget) {
        if (widget.id() == id) return true;
        const auto* control = dynamic_cast<const mirn::ui::controls::Control*>(&widget);
        return control != nullptr && control->document_key() == id;
    });
}

std::optional<PressedControl> bound_control(const Widget& page, std::string_view resource,
                                          std::string_view action) {
    std::optional<mirn::toolkit::AccessibilityNode> node =
        node_where(page, [&](const Widget& widget) {
            const auto* control = dynamic_cast<const mirn::ui::controls::Control*>(&widget);
            return control != nullptr && control->bound_to(resource, action);
        });
    if (!node) return std::nullopt;
    return PressedControl{std::move(node->label), node->role != mirn::toolkit::Role::Button};
}

std::optional<std::string> bound_control_label(const Widget& page, std::string_view resource,
                                               std::string_view action) {
    std::optional<PressedControl> control = bound_control(page, resource, action);
    if (!control) return std::nullopt;
    return std::move(control->label);
}

namespace {

// The saves closed pages left unanswered, by the kind of page: a later page of the kind takes
// them over whole. UI thread.
struct Parked {
    std::vector<std::string> ids;
    mirn::actions::LaterAnswer answer;
    bool withdrawn = false;
    bool named = false;
};

std::map<std::string, std::deque<Parked>, std::less<>>& parked() {
    static std::map<std::string, std::deque<Parked>, std::less<>> saves;
    return saves;
}

// The changes the action host runs that closed pages left unanswered, by the kind of page.
struct ParkedChange {
    std::string resource;
    std::string action;
    std::optional<mirn::actions::LaterAnswer> answer;
};

std::map<std::string, std::vector<ParkedChange>, std::less<>>& parked_changes() {
    static std::map<std::string, std::vector<ParkedChange>, std::less<>> changes;
    return changes;
}

bool withdrawn_by_caller(const mirn::actions::LaterAnswer::Result& result) {
    return !result && result.error().message == mirn::actions::kWithdrawnBeforeItRan;
}

}  // namespace

ControlSaves::~ControlSaves() {
    if (!page_key_) return;
    if (!actions_.empty()) {
        std::vector<ParkedChange>& kept = parked_changes()[*page_key_];
        for (Action& running : actions_) {
            kept.push_back(
                {std::move(running.resource), std::move(running.action), std::move(running.answer)});
        }
    }
    if (saves_.empty()) return;
    std::deque<Parked>& kept = parked()[*page_key_];
    for (Save& save : saves_) {
        kept.push_back({std::move(save.ids), std::move(save.answer), save.withdrawn, save.named});
    }
}

void ControlSaves::forget_left_change(std::string_view page_key, std::string_view resource,
                                      std::string_view action) {
    const auto found = parked_changes().find(page_key);
    if (found == parked_changes().end()) return;
    std::erase_if(found->second, [&](const ParkedChange& change) {
        return change.resource == resource && change.action == action;
    });
    if (found->second.empty()) parked_changes().erase(found);
}

void ControlSaves::resume(std::string page_key) {
    // A change the action host still runs for a closed page shows waiting here, in the control
    // bound to it, until its answer comes (`answered`).
    if (const auto found = parked_changes().find(page_key); found != parked_changes().end()) {
        for (ParkedChange& change : found->second) {
            const std::optional<mirn::actions::LaterAnswer> answer = std::move(change.answer);
            if (answer && answer->given()) continue;
            (void)pending(change.resource, change.action, answer ? &*answer : nullptr);
        }
        parked_changes().erase(found);
    }
    if (const auto found = parked().find(page_key); found != parked().end()) {
        // Older than anything this page began.
        std::deque<Save> resumed;
        for (Parked& save : found->second) {
            resumed.push_back({.ids = std::move(save.ids),
                               .answer = std::move(save.answer),
                               .withdrawn = save.withdrawn,
                               .named = save.named});
        }
        parked().erase(found);
        for (Save& save : saves_) resumed.push_back(std::move(save));
        saves_ = std::move(resumed);
    }
    page_key_ = std::move(page_key);
}

mirn::actions::LaterAnswer ControlSaves::begin(std::vector<std::string> ids, bool named) {
    mirn::actions::LaterAnswer answer;
    saves_.push_back({.ids = std::move(ids), .answer = answer, .named = named});
    // The press that made the change is answered by this save (see ActionHost::activate).
    mirn::actions::answer_later(answer);
    return answer;
}

bool ControlSaves::pending(std::string_view resource, std::string_view action,
                           const mirn::actions::LaterAnswer* answer) {
    const auto known = std::ranges::find_if(actions_, [&](const Action& waiting) {
        return waiting.resource == resource && waiting.action == action;
    });
    std::optional<mirn::actions::LaterAnswer> answered_by;
    if (answer != nullptr) answered_by = *answer;
    if (known == actions_.end()) {
        actions_.push_back({std::string(resource), std::string(action), std::move(answered_by)});
        return true;
    }
    if (!answered_by) return false;
    known->answer = std::move(answered_by);
    return true;
}

bool ControlSaves::answered(std::string_view resource, std::string_view action) {
    return std::erase_if(actions_, [&](const Action& waiting) {
               return waiting.resource == resource && waiting.action == action;
           }) > 0;
}

ControlSaves::Answers ControlSaves::take_answers() {
    Answers answers;
    while (!saves_.empty()) {
        const std::optional<mirn::actions::LaterAnswer::Result> result =
            saves_.front().answer.given();
        if (!result) break;
        Save done = std::move(saves_.front());
        saves_.pop_front();
        answers.changed = true;
        if (*result) {
            answers.saved = !answers.refused;
            continue;
        }
        if (done.withdrawn || done.behind_refusal) continue;
        if (withdrawn_by_caller(*result)) {
            answers.cancelled = true;
            continue;
        }
        if (!answers.refused) {
            answers.refused = Refused{done.ids.empty() ? std::string() : done.ids.front(),
                                      result->error().message, done.named};
            answers.saved = false;
        }
        // Nothing the person changed after it lands behind the refusal they are about to read.
        for (Save& behind : saves_) {
            if (behind.withdrawn) continue;
            behind.withdrawn = behind.answer.withdraw();
            behind.behind_refusal = !behind.withdrawn;
        }
    }
    return answers;
}

std::optional<ControlSaves::Unnamed> ControlSaves::take_nameable(const Widget& page) {
    if (!unnamed_ || !bound_control_label(page, unnamed_->resource, unnamed_->action)) {
        return std::nullopt;
    }
    return std::exchange(unnamed_, std::nullopt);
}

bool ControlSaves::mark(Widget& page, const WaitingWords& words) const {
    bool changed = false;
    each_control(page, [&](mirn::ui::controls::Control& control) {
        // Named by its id or by the entry of the control document it keeps its value in.
        const std::optional<std::string_view> id = control.id();
        const std::optional<std::string_view> key = control.document_key();
        // What the saves and changes of the control know of why they wait, the first that
        // knows anything; a reason is asked anew at every mark, as the wait it tells may end.
        std::optional<std::string> note;
        bool waits = false;
        for (const Save& save : saves_) {
            if (save.withdrawn || std::ranges::none_of(save.ids, [&](const std::string& name) {
                    return name == id || name == key;
                })) {
                continue;
            }
            if (!note) note = save.answer.waiting_reason();
            waits = true;
        }
        const bool saving = waits;
        for (const Action& running : actions_) {
            if (!control.bound_to(running.resource, running.action)) continue;
            if (!note && running.answer) note = running.answer->waiting_reason();
            if (!note && words) note = words(running.resource, running.action);
            waits = true;
        }
        // A change whose runner tells nothing (an operation that persists the preferences
        // itself) waits for another program while its own save does; a save of another
        // control that waits so says nothing of this one.
        if (waits && !saving && !note &&
            mirn::settings_store::operation_save_waits_for_another_program()) {
            note = std::string(kWaitingNote);
        }
        if (waits && !note) note = std::string(saving ? kNotSavedYet : kNotDoneYet);
        if (control.waiting() == note) return;
        control.set_waiting(std::move(note));
        changed = true;
    });
    return changed;
}

}  // namespace settings::panes
