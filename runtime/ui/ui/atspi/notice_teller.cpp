#include "ui/atspi/notice_teller.hpp"

#include <algorithm>

namespace mirn::ui::atspi {

int notice_holder(const Snapshot& snapshot) {
    if (const int focused = focused_node(snapshot); focused >= 0) return focused;
    for (int top : snapshot.top()) {
        if (snapshot.at(top).active) return top;
    }
    return snapshot.top().empty() ? -1 : snapshot.top().front();
}

void NoticeTeller::tell(const Snapshot& before, const Snapshot& after, bool open,
                        std::vector<Event>& events) {
    const int holder = notice_holder(after);
    // A notice stands for its holder until the keyboard moves on, or until the holder's own
    // description changes: it then answers something newer.
    if (holder < 0 || after.at(holder).key != holder_ ||
        description_text(after.at(holder)) != over_) {
        holder_.clear();
        told_.clear();
        over_.clear();
    }
    if (holder < 0 || !open) return;
    const SnapshotNode& control = after.at(holder);
    std::string told;
    for (int index : notices(before, after)) {
        const std::string& text = after.at(index).node.label;
        // What the control itself says as its name or value changes is heard already, and so
        // is what a notice standing or this one says (a status repeating the answer).
        if (text == control.node.label || (control.node.value && text == *control.node.value) ||
            says_already(told_, text) || says_already(told, text)) {
            continue;
        }
        told = with_notice(told, text);
    }
    if (told.empty()) return;
    holder_ = control.key;
    told_ = with_notice(told_, told);
    over_ = description_text(control);
    // One event says it. The holder's own description that changed in the same turn is said
    // with it rather than apart; else the event says the notice alone, as the holder's own
    // description was heard when the keyboard reached it.
    std::string said = told;
    const auto own = std::ranges::find_if(events, [&](const Event& event) {
        return event.key == control.key && event.detail == "accessible-description";
    });
    if (own != events.end()) {
        said = with_notice(told, over_);
        events.erase(own);
    }
    events.push_back(Event{control.key,
                           kObjectEvents,
                           "PropertyChange",
                           "accessible-description",
                           0,
                           0,
                           std::move(said),
                           {},
                           false});
}

}  // namespace mirn::ui::atspi
