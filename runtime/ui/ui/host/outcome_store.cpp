#include "ui/host/outcome_store.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "json/json.hpp"

namespace mirn::ui::host {
namespace {

// What one kept outcome costs beyond its texts: the entry and its share of the bookkeeping.
constexpr std::size_t kEntryOverhead = 256;
// Slots made with the store: one caller's default bound. A store allowed more grows past them
// as it needs.
constexpr std::size_t kSlotsMadeAtOnce = 256;

std::size_t size_of(const Outcome& outcome, const std::string& caller) {
    std::size_t bytes = kEntryOverhead + caller.size();
    if (outcome.code) bytes += outcome.code->size();
    if (outcome.message) bytes += outcome.message->size();
    if (!outcome.output.is_null()) bytes += json::write(outcome.output).size();
    return bytes;
}

}  // namespace

OutcomeStore::OutcomeStore(Limits limits, std::function<Clock::time_point()> now)
    : limits_(limits),
      now_(std::move(now)),
      slots_(std::min(limits_.per_caller, kSlotsMadeAtOnce)) {}

void OutcomeStore::keep(Outcome outcome, std::string caller) {
    expire();
    if (const auto kept = find(outcome.invocation)) drop(*kept);
    if (limits_.per_caller == 0) return;
    // A caller at its bound gives up its oldest first, so that its newest takes that room.
    if (const auto own = held_.find(caller);
        own != held_.end() && own->second >= limits_.per_caller) {
        drop(oldest_of(caller));
    }
    const std::size_t bytes = size_of(outcome, caller);
    ++held_[caller];
    Kept entry{std::move(outcome), std::move(caller), now_(), bytes};
    if (count_ < slots_.size()) {
        slots_[count_] = std::move(entry);
    } else {
        slots_.push_back(std::move(entry));
    }
    ++count_;
    bytes_ += bytes;

    // Over the total, the caller holding most gives up its oldest; the newest outcome of a
    // caller that holds little survives a flood from others. Among callers holding as many
    // (scripts that connect once per call hold one each), the oldest outcome goes.
    while (bytes_ > limits_.total_bytes && count_ > 1) {
        const std::size_t most =
            std::ranges::max_element(held_, {}, [](const auto& item) { return item.second; })
                ->second;
        std::size_t slot = 0;
        while (held_.at(slots_[slot].caller) != most) ++slot;
        drop(slot);
    }
}

std::optional<Outcome> OutcomeStore::take(const actions::InvocationId& id) {
    expire();
    const auto kept = find(id);
    if (!kept) return std::nullopt;
    Outcome outcome = std::move(slots_[*kept].outcome);
    drop(*kept);
    return outcome;
}

void OutcomeStore::expire() {
    // Outcomes end in order: the expired ones are the first slots.
    const Clock::time_point now = now_();
    const auto fresh = std::find_if(slots_.begin(), slots_.begin() + count_, [&](const Kept& k) {
        return now - k.ended < limits_.keep_for;
    });
    const auto expired = static_cast<std::size_t>(std::distance(slots_.begin(), fresh));
    if (expired == 0) return;
    drop_all([&, index = std::size_t{0}](const Kept&) mutable { return index++ < expired; });
}

std::optional<std::size_t> OutcomeStore::find(const actions::InvocationId& id) const {
    for (std::size_t slot = 0; slot < count_; ++slot) {
        if (slots_[slot].outcome.invocation == id) return slot;
    }
    return std::nullopt;
}

std::size_t OutcomeStore::oldest_of(std::string_view caller) const {
    std::size_t slot = 0;
    while (slot < count_ && slots_[slot].caller != caller) ++slot;
    return slot;
}

void OutcomeStore::drop(std::size_t slot) {
    drop_all([&, index = std::size_t{0}](const Kept&) mutable { return index++ == slot; });
}

template <class Gone>
void OutcomeStore::drop_all(Gone gone) {
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < count_; ++slot) {
        Kept& entry = slots_[slot];
        if (!gone(entry)) {
            if (kept != slot) slots_[kept] = std::move(entry);
            ++kept;
            continue;
        }
        bytes_ -= entry.bytes;
        if (const auto own = held_.find(entry.caller); own != held_.end() && --own->second == 0) {
            held_.erase(own);
        }
    }
    // The slots left behind go back to empty, freeing what their outcomes held.
    for (std::size_t slot = kept; slot < count_; ++slot) slots_[slot] = Kept{};
    count_ = kept;
}

}  // namespace mirn::ui::host
