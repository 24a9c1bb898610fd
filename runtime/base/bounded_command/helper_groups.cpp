#include "bounded_command/helper_groups.hpp"

#include <signal.h>

#include "bounded_command/helper_keeper.hpp"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace mirn::bounded_command {
namespace {

constexpr std::chrono::milliseconds kGoneCheckInterval{10};
// How long the keepers get to end their trees once told to do it at once.
constexpr std::chrono::milliseconds kTreeEndLimit{300};

// A group leader stays uncollected while it is tracked, so its id cannot name another group.
struct Groups {
    std::mutex lock;
    std::vector<pid_t> leaders;
};

Groups& groups() {
    // Never destroyed: helpers are ended from exit handlers, after static objects may be gone.
    static auto* shared = new Groups();
    return *shared;
}

// A member that is a zombie still counts: its group id stays taken until it is collected.
bool group_alive(pid_t group) { return ::kill(-group, 0) == 0; }

// Waits up to `limit` for the groups to go; `groups` keeps those still there.
bool all_gone(std::vector<pid_t>& groups, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        std::erase_if(groups, [](pid_t group) { return !group_alive(group); });
        if (groups.empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kGoneCheckInterval);
    }
}

}  // namespace

void track_group(pid_t group) noexcept {
    if (group <= 0) return;
    Groups& shared = groups();
    const std::lock_guard guard(shared.lock);
    shared.leaders.push_back(group);
}

void untrack_group(pid_t group) noexcept {
    Groups& shared = groups();
    const std::lock_guard guard(shared.lock);
    std::erase(shared.leaders, group);
}

std::size_t tracked_groups() noexcept {
    Groups& shared = groups();
    const std::lock_guard guard(shared.lock);
    return shared.leaders.size();
}

void end_helper_groups(std::chrono::milliseconds grace) noexcept {
    std::vector<pid_t> ending;
    {
        Groups& shared = groups();
        const std::lock_guard guard(shared.lock);
        ending = shared.leaders;
        // Signalled while their leaders are still uncollected, so each id names its own group.
        for (const pid_t group : ending) ::kill(-group, SIGTERM);
    }
    // A member can miss TERM (one caught between fork and exec loses it), and a leader that has
    // ended may leave members behind: the groups themselves are watched, not the leaders.
    if (all_gone(ending, grace)) return;
    // Each group's keeper ends the helper's tree, what left the group included; KILL is the last
    // word for a group that is still there after that.
    for (const pid_t group : ending) ::kill(-group, kEndTreeNow);
    if (all_gone(ending, kTreeEndLimit)) return;
    for (const pid_t group : ending) ::kill(-group, SIGKILL);
}

}  // namespace mirn::bounded_command
