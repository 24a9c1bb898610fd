#include "mirn_ui/host/outcome_store.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "json/json.hpp"

namespace mirn::ui::host {
namespace {

// What one kept outcome costs beyond its texts: the entry, its indexes and their nodes.
constexpr std::size_t kEntryOverhead = 256;

std::size_t size_of(const Outcome& outcome, const std::string& caller) {
    std::size_t bytes = kEntryOverhead + caller.size();
    if (outcome.code) bytes += outcome.code->size();
    if (outcome.message) bytes += outcome.message->size();
    if (!outcome.output.is_null()) bytes += json::write(outcome.output).size();
    return bytes;
}

}  // namespace

std::size_t OutcomeStore::IdHash::operator()(const actions::InvocationId& id) const {
    // Ids are random: their first bytes are already a good hash.
    std::size_t hash = 0;
    std::memcpy(&hash, id.bytes.data(), sizeof hash);
    return hash;
}

OutcomeStore::OutcomeStore(Limits limits, std::function<Clock::time_point()> now)
    : limits_(limits), now_(std::move(now)) {}

void OutcomeStore::keep(Outcome outcome, std::string caller) {
    expire();
    if (auto found = by_id_.find(outcome.invocation); found != by_id_.end()) drop(found->second);
    const std::size_t bytes = size_of(outcome, caller);
    kept_.push_back(Kept{std::move(outcome), std::move(caller), now_(), bytes});
    const Entry entry = std::prev(kept_.end());
    bytes_ += bytes;
    by_id_.emplace(entry->outcome.invocation, entry);
    std::deque<Entry>& own = by_caller_[entry->caller];
    own.push_back(entry);
    if (own.size() > limits_.per_caller) drop(own.front());

    // Over the total, the caller holding most gives up its oldest; the newest outcome of a
    // caller that holds little survives a flood from others.
    while (bytes_ > limits_.total_bytes && kept_.size() > 1) {
        const auto largest = std::ranges::max_element(
            by_caller_, {}, [](const auto& item) { return item.second.size(); });
        drop(largest->second.front());
    }
}

std::optional<Outcome> OutcomeStore::take(const actions::InvocationId& id,
                                          std::string_view caller) {
    expire();
    const auto found = by_id_.find(id);
    if (found == by_id_.end()) return std::nullopt;
    const Entry entry = found->second;
    if (entry->caller != caller) return entry->outcome;
    Outcome outcome = std::move(entry->outcome);
    drop(entry);
    return outcome;
}

void OutcomeStore::forget(std::string_view caller) {
    const auto own = by_caller_.find(std::string(caller));
    if (own == by_caller_.end()) return;
    // Dropping the last one erases the caller's queue itself.
    while (by_caller_.contains(std::string(caller))) drop(own->second.front());
}

void OutcomeStore::expire() {
    const Clock::time_point now = now_();
    while (!kept_.empty() && now - kept_.front().ended >= limits_.keep_for) drop(kept_.begin());
}

void OutcomeStore::drop(Entry entry) {
    by_id_.erase(entry->outcome.invocation);
    const auto own = by_caller_.find(entry->caller);
    if (own != by_caller_.end()) {
        std::erase(own->second, entry);
        if (own->second.empty()) by_caller_.erase(own);
    }
    bytes_ -= entry->bytes;
    kept_.erase(entry);
}

}  // namespace mirn::ui::host
