#pragma once

// What the panes' operation checks and appliers ask of the device, held one access per pane.
// Each pane that asks anything declares its own access type in its own folder, with the live
// binding beside it; its row of the pane table says how to bind it, so the executor holds the
// accesses without knowing what any of them asks. Tests may stand in for any pane's access.

#include <map>
#include <memory>
#include <typeindex>
#include <utility>

namespace settings {

class PaneAccesses {
  public:
    // Holds `access` for its pane, replacing any it held.
    template <class Access>
    void put(Access access) {
        by_type_[typeid(Access)] = std::make_shared<const Access>(std::move(access));
    }

    // Holds `access` unless the pane already has one (a test's stand-in).
    template <class Access, class Make>
    void put_unless_held(Make make) {
        if (!by_type_.contains(typeid(Access))) put<Access>(make());
    }

    // The pane's access; an empty one (every query unset) when none was bound. Shared, so that
    // a worker may keep it for as long as its query runs.
    template <class Access>
    std::shared_ptr<const Access> get() const {
        auto found = by_type_.find(typeid(Access));
        if (found == by_type_.end()) return std::make_shared<const Access>();
        return std::static_pointer_cast<const Access>(found->second);
    }

  private:
    std::map<std::type_index, std::shared_ptr<const void>> by_type_;
};

// The pane table's binding of a pane's live access, made by `Live`.
template <class Access, Access (*Live)()>
void bind_live_access(PaneAccesses& accesses) {
    accesses.put_unless_held<Access>(Live);
}

}  // namespace settings
