/*
 * Turns code identifiers into labels for people and merges two ActionContext values.
 * humanize_identifier splits an identifier into words with split_words, keeps all-capital words as
 * they are, lower-cases the rest and raises the first letter. enriched_by fills only the empty
 * fields of a copy from a host context, while with_app overwrites both app fields whatever they
 * held.
 */
#include "actions/action_context.hpp"

#include <utility>
#include <vector>

namespace mirn::actions {
namespace {

// These tests are ASCII only: digits and UTF-8 bytes are neither upper nor lower, so to_lower and
// to_upper pass them through unchanged.
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_separator(char c) { return c == '-' || c == '_' || c == '.' || c == ' '; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// The words are views into id, so they live only as long as the caller's text. Runs of separators
// produce no empty words because flush skips spans of zero length.
std::vector<std::string_view> split_words(std::string_view id) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    auto flush = [&](std::size_t end) {
        if (end > start) words.push_back(id.substr(start, end - start));
    };
    for (std::size_t i = 0; i < id.size(); ++i) {
        char c = id[i];
        if (is_separator(c)) {
            flush(i);
            start = i + 1;
            continue;
        }
        // The check i > start prevents a break at a word's first letter. Trace of "HTTPProxy": at
        // index 4 the previous letter 'P' is upper but 'r' follows, so "HTTP" is flushed and
        // "Proxy" starts there.
        if (i > start && is_upper(c)) {
            char previous = id[i - 1];
            bool next_is_lower = i + 1 < id.size() && is_lower(id[i + 1]);
            // "setSetting" breaks before 'S'; "HTTPProxy" breaks before the 'P' of "Proxy".
            if (!is_upper(previous) || next_is_lower) {
                flush(i);
                start = i;
            }
        }
    }
    flush(id.size());
    return words;
}

bool all_capitals(std::string_view word) {
    // A single letter never counts as all capitals, so "A" is lower-cased. Digits do not count as
    // lower, so "V2" keeps its case.
    if (word.size() < 2) return false;
    for (char c : word) {
        if (is_lower(c)) return false;
    }
    return true;
}

}  // namespace

ActionContext ActionContext::enriched_by(const ActionContext& host) const {
    ActionContext out = *this;
    // Only empty fields are filled; a field this context already knows keeps its value even when
    // the host's value differs.
    auto fill = [](std::string& mine, const std::string& theirs) {
        if (mine.empty()) mine = theirs;
    };
    fill(out.label, host.label);
    fill(out.summary, host.summary);
    fill(out.resource_id, host.resource_id);
    fill(out.resource_kind, host.resource_kind);
    fill(out.title, host.title);
    fill(out.app_id, host.app_id);
    fill(out.app_name, host.app_name);
    return out;
}

ActionContext ActionContext::with_app(std::string id, std::string name) && {
    app_id = std::move(id);
    app_name = std::move(name);
    return std::move(*this);
}

std::string humanize_identifier(std::string_view identifier) {
    std::string label;
    for (std::string_view word : split_words(identifier)) {
        if (!label.empty()) label.push_back(' ');
        if (all_capitals(word)) {
            label.append(word);
        } else {
            for (char c : word) label.push_back(to_lower(c));
        }
    }
    // Only the first byte of the whole label is raised, so "setCharge" gives "Set charge".
    if (!label.empty()) label[0] = to_upper(label[0]);
    return label;
}

}  // namespace mirn::actions
