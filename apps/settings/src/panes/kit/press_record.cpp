#include "panes/kit/press_record.hpp"

#include <algorithm>
#include <vector>

namespace settings::panes {
namespace {

struct Entry {
    std::string resource;
    std::string action;
    RecordedPress press;
};

// The latest few are enough: an answer comes within seconds of its press.
constexpr std::size_t kPressesKept = 32;

std::vector<Entry>& presses() {
    static std::vector<Entry> kept;
    return kept;
}

}  // namespace

void record_press(std::string_view resource, std::string_view action, RecordedPress press) {
    std::vector<Entry>& kept = presses();
    std::erase_if(kept, [&](const Entry& entry) {
        return entry.resource == resource && entry.action == action;
    });
    if (kept.size() >= kPressesKept) kept.erase(kept.begin());
    kept.push_back(Entry{std::string(resource), std::string(action), std::move(press)});
}

std::optional<RecordedPress> recorded_press(std::string_view resource, std::string_view action) {
    const std::vector<Entry>& kept = presses();
    const auto found = std::ranges::find_if(kept, [&](const Entry& entry) {
        return entry.resource == resource && entry.action == action;
    });
    if (found == kept.end()) return std::nullopt;
    return found->press;
}

}  // namespace settings::panes
