/*
 * Builds an automaton from a fixed word list and runs it over text. The constructor first gives
 * each byte used by some word its own column. It then builds a trie in the flat table next_, and
 * in a breadth-first pass fills every missing edge and merges each state's masks with those of its
 * fallback state. After that, scan needs one table lookup per byte and never backtracks.
 */
#include "sidebar/keyword_automaton.hpp"

#include <cstddef>
#include <deque>

namespace settings {
namespace {

constexpr std::uint32_t kNoState = 0xFFFFFFFFU;

// Only ASCII A to Z are lowered; every other byte, including bytes 128 and up, passes unchanged.
constexpr unsigned char folded(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

KeywordAutomaton::KeywordAutomaton(std::span<const Word> words) {
    for (const Word& word : words) {
        for (const char c : word.text) {
            std::uint8_t& cls = class_of_[static_cast<unsigned char>(c)];
            // The first new byte gets class 1, the next 2, and so on; a byte met again, in the
            // same word or another, keeps its first class.
            if (cls == 0) cls = static_cast<std::uint8_t>(classes_++);
        }
        all_ |= word.mask;
    }
    // The trie of the words: state 0 is the root, a missing edge is kNoState.
    next_.assign(classes_, kNoState);
    // found_ starts with the root's entry; each new state appends one mask and one row of classes_
    // edges, so next_.size() stays found_.size() * classes_.
    found_.assign(1, 0);
    for (const Word& word : words) {
        std::uint32_t state = 0;
        for (const char c : word.text) {
            const std::size_t at = state * classes_ + class_of_[static_cast<unsigned char>(c)];
            if (next_[at] == kNoState) {
                next_[at] = static_cast<std::uint32_t>(found_.size());
                found_.push_back(0);
                next_.resize(next_.size() + classes_, kNoState);
            }
            state = next_[at];
        }
        found_[state] |= word.mask;
    }
    // Breadth first, every missing edge is pointed where the longest suffix that is still a
    // prefix of some word leads, and each state takes over what that suffix's state finds.
    std::vector<std::uint32_t> fallback(found_.size(), 0);
    std::deque<std::uint32_t> queue;
    // The root's missing edges loop back to the root, and the fallback of each child of the root
    // stays 0, the root, as initialised.
    for (std::size_t cls = 0; cls < classes_; ++cls) {
        std::uint32_t& edge = next_[cls];
        if (edge == kNoState) {
            edge = 0;
        } else {
            queue.push_back(edge);
        }
    }
    while (!queue.empty()) {
        const std::uint32_t state = queue.front();
        queue.pop_front();
        // The fallback state is shallower, so it was dequeued earlier and already holds its own
        // inherited masks; with the words "he" and "she", the state for "she" falls back to "he"
        // and so also reports the mask of "he".
        found_[state] |= found_[fallback[state]];
        for (std::size_t cls = 0; cls < classes_; ++cls) {
            std::uint32_t& edge = next_[state * classes_ + cls];
            // The fallback's row was completed before this state was dequeued, so via_fallback is
            // never kNoState.
            const std::uint32_t via_fallback = next_[fallback[state] * classes_ + cls];
            if (edge == kNoState) {
                edge = via_fallback;
            } else {
                fallback[edge] = via_fallback;
                queue.push_back(edge);
            }
        }
    }
}

std::uint32_t KeywordAutomaton::scan(std::string_view text) const {
    std::uint32_t found = 0;
    std::uint32_t state = 0;
    for (const char c : text) {
        state = next_[state * classes_ + class_of_[folded(static_cast<unsigned char>(c))]];
        found |= found_[state];
        // Once every mask has been seen, more text can add nothing, so the scan stops early.
        if (found == all_) break;
    }
    return found;
}

}  // namespace settings
