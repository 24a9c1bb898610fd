#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirn::ui::atspi {

// The events assistive technology registered for with the registry, as (bus name, event)
// pairs such as (":1.5", "object:state-changed:") or, as the registry tells them,
// (":1.5", "Object:StateChanged:"). Nothing is sent for an event nobody asked
// for, and nothing at all while the list is empty.
class Listeners {
  public:
    void add(std::string bus, std::string event);
    // Drops one registration of the pair.
    void remove(std::string_view bus, std::string_view event);
    bool empty() const { return entries_.empty(); }
    // Whether some registration covers the event named as "object:state-changed:checked": a
    // registration names an event, or a class or type of events by a prefix ending before a
    // ':', and an empty one covers all.
    bool wants(std::string_view event) const;

  private:
    struct Entry {
        std::string bus;
        std::string event;
    };
    std::vector<Entry> entries_;
};

}  // namespace mirn::ui::atspi
