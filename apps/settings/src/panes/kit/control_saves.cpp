#include "panes/kit/control_saves.hpp"

#include <algorithm>
#include <map>
#include <utility>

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

template <class Matches>
std::optional<std::string> label_where(const Widget& widget, const Matches& matches) {
    if (matches(widget)) {
        if (auto node = widget.accessibility(); node && !node->label.empty()) return node->label;
    }
    std::optional<std::string> found;
    widget.children([&](const Widget& child) {
        found = label_where(child, matches);
        return found ? Walk::Stop : Walk::Continue;
    });
    return found;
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

std::optional<std::string> bound_control_label(const Widget& page, std::string_view resource,
                                               std::string_view action) {
    return label_where(page, [&](const Widget& widget) {
        const auto* control = dynamic_cast<const mirn::ui::controls::Control*>(&widget);
        return control != nullptr && control->bound_to(resource, action);
    });
}

namespace {

// The saves closed pages left unanswered, by the kind of page: a later page of the kind takes
// them over whole. UI thread.
struct Parked {
    std::vector<std::string> ids;
    mirn::actions::LaterAnswer answer;
    bool withdrawn = false;
};

std::map<std::string, std::deque<Parked>, std::less<>>& parked() {
    static std::map<std::string, std::deque<Parked>, std::less<>> saves;
    return saves;
}

bool withdrawn_by_caller(const mirn::actions::LaterAnswer::Result& result) {
    return !result && result.error().message == mirn::actions::kWithdrawnBeforeItRan;
}

}  // namespace

ControlSaves::~ControlSaves() {
    if (!page_key_ || saves_.empty()) return;
    std::deque<Parked>& kept = parked()[*page_key_];
    for (Save& save : saves_) {
        kept.push_back({std::move(save.ids), std::move(save.answer), save.withdrawn});
    }
}

void ControlSaves::resume(std::string page_key) {
    if (const auto found = parked().find(page_key); found != parked().end()) {
        // Older than anything this page began.
        std::deque<Save> resumed;
        for (Parked& save : found->second) {
            resumed.push_back({std::move(save.ids), std::move(save.answer), save.withdrawn});
        }
        parked().erase(found);
        for (Save& save : saves_) resumed.push_back(std::move(save));
        saves_ = std::move(resumed);
    }
    page_key_ = std::move(page_key);
}

mirn::actions::LaterAnswer ControlSaves::begin(std::vector<std::string> ids) {
    mirn::actions::LaterAnswer answer;
    saves_.push_back({std::move(ids), answer});
    // The press that made the change is answered by this save (see ActionHost::activate).
    mirn::actions::answer_later(answer);
    return answer;
}

bool ControlSaves::pending(std::string_view resource, std::string_view action) {
    const bool known = std::ranges::any_of(actions_, [&](const Action& waiting) {
        return waiting.resource == resource && waiting.action == action;
    });
    if (!known) actions_.push_back({std::string(resource), std::string(action)});
    return !known;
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
                                      result->error().message};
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

void ControlSaves::mark(Widget& page) const {
    each_control(page, [&](mirn::ui::controls::Control& control) {
        // Named by its id or by the entry of the control document it keeps its value in.
        const std::optional<std::string_view> id = control.id();
        const std::optional<std::string_view> key = control.document_key();
        const bool saving = std::ranges::any_of(saves_, [&](const Save& save) {
            return !save.withdrawn && std::ranges::any_of(save.ids, [&](const std::string& name) {
                return name == id || name == key;
            });
        });
        const bool running = std::ranges::any_of(actions_, [&](const Action& waiting) {
            return control.bound_to(waiting.resource, waiting.action);
        });
        if (saving || running) {
            control.set_waiting(std::string(kWaitingNote));
        } else if (control.waiting()) {
            control.set_waiting(std::nullopt);
        }
    });
}

}  // namespace settings::panes
