/*
 * Keeps the (bus, event) registrations in one spelling so that add, remove and wants compare like
 * with like. Each event is rewritten by listener_form on the way in, and wants checks the stored
 * entries against an event name.
 */
#include "ui/atspi/listeners.hpp"

#include <algorithm>

namespace mirn::ui::atspi {

namespace {

// The registry names events as on the bus ("Object:StateChanged:Checked"); listeners register
// them as "object:state-changed:checked". Both read as the latter.
std::string listener_form(std::string_view event) {
    std::string out;
    out.reserve(event.size() + 4);
    for (std::size_t i = 0; i < event.size(); ++i) {
        const char c = event[i];
        if (c >= 'A' && c <= 'Z') {
            // A dash goes in only where a lowercase letter meets a capital: "StateChanged" becomes
            // "state-changed", while "Object:" becomes "object:" because ':' comes before the
            // capital.
            if (i > 0 && event[i - 1] >= 'a' && event[i - 1] <= 'z') out.push_back('-');
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

void Listeners::add(std::string bus, std::string event) {
    entries_.push_back(Entry{std::move(bus), listener_form(event)});
}

void Listeners::remove(std::string_view bus, std::string_view event) {
    const std::string form = listener_form(event);
    const auto found = std::ranges::find_if(
        entries_, [&](const Entry& e) { return e.bus == bus && e.event == form; });
    // Only the first matching entry goes, so a pair registered twice stays wanted until it is
    // removed twice.
    if (found != entries_.end()) entries_.erase(found);
}

bool Listeners::wants(std::string_view event) const {
    return std::ranges::any_of(entries_, [event](const Entry& entry) {
        std::string_view registered = entry.event;
        while (!registered.empty() && registered.back() == ':') registered.remove_suffix(1);
        if (registered.empty() || registered == "all") return true;
        if (!event.starts_with(registered)) return false;
        // The prefix must end where a segment ends: "object:state" does not cover
        // "object:state-changed:checked", because the next character is '-', but
        // "object:state-changed" does.
        return event.size() == registered.size() || event[registered.size()] == ':';
    });
}

}  // namespace mirn::ui::atspi
