#include "panes/kit/press_record.hpp"

#include <algorithm>
#include <map>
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

std::map<std::string, std::vector<WaitingAnswer>, std::less<>>& waiting_answers() {
    static std::map<std::string, std::vector<WaitingAnswer>, std::less<>> kept;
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

void keep_for_section(std::string_view section, std::string_view resource, std::string_view action,
                      std::optional<std::string> refusal) {
    auto found = waiting_answers().find(section);
    if (found == waiting_answers().end()) {
        if (!refusal) return;
        found = waiting_answers().emplace(std::string(section), std::vector<WaitingAnswer>{}).first;
    }
    std::vector<WaitingAnswer>& kept = found->second;
    // The person reads what came of the change last, not of each try.
    std::erase_if(kept, [&](const WaitingAnswer& answer) {
        return answer.resource == resource && answer.action == action;
    });
    if (refusal) kept.push_back({std::string(resource), std::string(action), std::move(*refusal)});
    if (kept.empty()) waiting_answers().erase(found);
}

std::vector<WaitingAnswer> take_kept_for_section(std::string_view section) {
    const auto found = waiting_answers().find(section);
    if (found == waiting_answers().end()) return {};
    std::vector<WaitingAnswer> kept = std::move(found->second);
    waiting_answers().erase(found);
    return kept;
}

}  // namespace settings::panes
