#include "panes/kit/press_record.hpp"

#include <algorithm>
#include <map>
#include <vector>

namespace settings::panes {
namespace {

struct Entry {
    mirn::actions::PressId id;
    std::string resource;
    std::string action;
    RecordedPress press;
};

// An answer comes within seconds of its press, and a person makes a few presses a second at
// most; a slider dragged while its change waits makes one a turn, which the waiting change takes
// the place of, answered with it.
constexpr std::size_t kPressesKept = 256;

std::vector<Entry>& presses() {
    static std::vector<Entry> kept;
    return kept;
}

std::map<std::string, std::vector<WaitingAnswer>, std::less<>>& waiting_answers() {
    static std::map<std::string, std::vector<WaitingAnswer>, std::less<>> kept;
    return kept;
}

std::map<std::string, std::vector<UnshownAnswer>, std::less<>>& unshown_answers() {
    static std::map<std::string, std::vector<UnshownAnswer>, std::less<>> kept;
    return kept;
}

}  // namespace

mirn::actions::PressId record_press(std::string_view resource, std::string_view action,
                                    RecordedPress press) {
    static mirn::actions::PressId last = mirn::actions::kNoPress;
    std::vector<Entry>& kept = presses();
    if (kept.size() >= kPressesKept) kept.erase(kept.begin());
    kept.push_back(Entry{++last, std::string(resource), std::string(action), std::move(press)});
    return last;
}

std::optional<RecordedPress> recorded_press(mirn::actions::PressId press) {
    if (press == mirn::actions::kNoPress) return std::nullopt;
    const std::vector<Entry>& kept = presses();
    const auto found = std::ranges::find(kept, press, &Entry::id);
    if (found == kept.end()) return std::nullopt;
    return found->press;
}

void keep_for_section(std::string_view section, std::string_view resource, std::string_view action,
                      mirn::actions::PressId press, std::optional<std::string> refusal) {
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
    if (refusal) {
        kept.push_back({std::string(resource), std::string(action), press, std::move(*refusal)});
    }
    if (kept.empty()) waiting_answers().erase(found);
}

namespace {

// What `kept` holds for pages of kind `section`, taken out of it.
template <class Answer>
std::vector<Answer> take_section(std::map<std::string, std::vector<Answer>, std::less<>>& kept,
                                 std::string_view section) {
    const auto found = kept.find(section);
    if (found == kept.end()) return {};
    std::vector<Answer> taken = std::move(found->second);
    kept.erase(found);
    return taken;
}

}  // namespace

std::vector<WaitingAnswer> take_kept_for_section(std::string_view section) {
    return take_section(waiting_answers(), section);
}

void keep_unshown(std::string_view section, UnshownAnswer answer) {
    auto found = unshown_answers().find(section);
    if (found == unshown_answers().end()) {
        found = unshown_answers().emplace(std::string(section), std::vector<UnshownAnswer>{}).first;
    }
    std::erase_if(found->second,
                  [&](const UnshownAnswer& kept) { return kept.refusal == answer.refusal; });
    found->second.push_back(std::move(answer));
}

std::vector<UnshownAnswer> take_unshown(std::string_view section) {
    return take_section(unshown_answers(), section);
}

}  // namespace settings::panes
