/*
 * Judges whether a text shown on a page reads as words for a person. It splits the text into
 * tokens and sentences, then flags tokens that are the program's dotted names or machine paths,
 * lock wording when no lock is held, and sentences repeated within the text. said_twice works
 * across all texts of a page instead: it keys each sentence by the labels on its row and the
 * text's first sentence, then counts it per item. sentences_of and lowered serve both.
 */
#include "support/press_words.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <cctype>
#include <set>
#include <string_view>

namespace settings::testing {
namespace {

// The first parts of the program's own names for its settings and controls: a dotted name that
// starts so is one of them even with two parts and no underscore ("appearance.theme").
constexpr std::array<std::string_view, 27> kIdHeads = {
    "settings",      "a11y",     "appearance",    "shortcuts",     "network",
    "bluetooth",     "sound",    "displays",      "power",         "notifications",
    "privacy",       "users",    "region",        "region_formats", "time_date",
    "updates",       "about",    "storage",       "printers",      "mouse_keyboard",
    "keyboard",      "default_apps", "agent_models", "accounts",   "permissions",
    "devices_sync",  "external_accounts"};

// The words of `text` as a person reads them, the quotes and brackets around them and the
// punctuation after them left off.
std::vector<std::string> tokens_of(const std::string& text) {
    std::vector<std::string> tokens;
    std::string token;
    // Trailing closers and punctuation are stripped before leading openers; "[x]." is not split,
    // loses "." and "]", then "[", and yields "x".
    const auto flush = [&] {
        while (!token.empty() && std::string_view(".,;:!?)]}'\"").find(token.back()) !=
                                     std::string_view::npos) {
            token.pop_back();
        }
        while (!token.empty() &&
               std::string_view("([{'\"").find(token.front()) != std::string_view::npos) {
            token.erase(0, 1);
        }
        if (!token.empty()) tokens.push_back(token);
        token.clear();
    };
    // Only whitespace, double quotes, commas and parentheses split, so brackets and single quotes
    // are trimmed from a token's ends only.
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == '"' || c == ',' || c == '(' ||
            c == ')') {
            flush();
        } else {
            token += c;
        }
    }
    flush();
    return tokens;
}

// A dotted lower-case name of the program's: "a11y.reduce_motion", "shortcuts.quick.edit".
bool is_program_name(const std::string& token) {
    // Any character other than lower-case letters, digits, "_", "-" and "." rejects the token, so
    // capitalised words never count.
    std::vector<std::string> parts;
    std::string part;
    for (const char c : token) {
        if (c == '.') {
            parts.push_back(part);
            part.clear();
        } else if (std::islower(static_cast<unsigned char>(c)) != 0 ||
                   std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-') {
            part += c;
        } else {
            return false;
        }
    }
    parts.push_back(part);
    // A leading, trailing or doubled dot leaves an empty part and rejects the token: "e.g." gives
    // parts "e", "g", "" and is not a name.
    if (parts.size() < 2 || std::ranges::any_of(parts, &std::string::empty)) return false;
    if (std::isalpha(static_cast<unsigned char>(parts.front().front())) == 0) return false;
    // Two parts alone are not enough: "v1.2" has no underscore and "v1" is no head, so it passes,
    // while "appearance.theme" and "a.b.c" are flagged.
    return parts.size() >= 3 || token.find('_') != std::string::npos ||
           std::ranges::find(kIdHeads, parts.front()) != kIdHeads.end();
}

// The home directory matches anywhere in the token; other absolute paths need a letter right after
// the slash, so "/2" and a lone "/" pass.
bool is_machine_path(const std::string& token, const std::filesystem::path& home) {
    if (!home.empty() && token.find(home.string()) != std::string::npos) return true;
    if (token.starts_with("~/")) return true;
    return token.size() > 1 && token.front() == '/' &&
           std::isalpha(static_cast<unsigned char>(token[1])) != 0;
}

}  // namespace

std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Breaks at every newline, and at ".", "!" or "?" only when space, newline or the end follows, so
// "3.5" stays in one sentence.
std::vector<std::string> sentences_of(const std::string& text) {
    std::vector<std::string> sentences;
    std::string sentence;
    const auto flush = [&] {
        const std::size_t first = sentence.find_first_not_of(" \t\n");
        const std::size_t last = sentence.find_last_not_of(" \t\n");
        if (first != std::string::npos) {
            std::string trimmed = sentence.substr(first, last - first + 1);
            // Pieces with fewer than two spaces, such as "Saved." or "Try again.", are never kept
            // and so never count as repeated.
            if (std::ranges::count(trimmed, ' ') >= 2) sentences.push_back(std::move(trimmed));
        }
        sentence.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            flush();
            continue;
        }
        sentence += c;
        const bool ends = c == '.' || c == '!' || c == '?';
        if (ends && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\n')) flush();
    }
    flush();
    return sentences;
}

namespace {

// Whether two texts stand on one row: each overlaps the other over most of its height.
bool on_one_row(const PageText& a, const PageText& b) {
    // A zero-height text never shares a row, since the shorter height must be positive and overlap
    // must exceed half of it.
    const double overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    const double lower = std::min(a.bottom - a.top, b.bottom - b.top);
    return lower > 0.0 && overlap > lower / 2.0;
}

}  // namespace

std::set<std::string> said_twice(const std::vector<PageText>& texts) {
    // Each statement by what it is said of, its item apart: said on the page as a whole and
    // again in an item's block is said twice too.
    std::map<std::string, std::map<std::string, int>> by_item;
    std::map<std::string, std::string> sentence_of;
    // Each text's row neighbours of the same item are joined, sorted by the set, so the same
    // sentence beside different labels is a different statement.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const PageText& text = texts[i];
        std::set<std::string> row;
        for (std::size_t j = 0; j < texts.size(); ++j) {
            if (j != i && texts[j].item == text.item && on_one_row(text, texts[j])) {
                row.insert(texts[j].label);
            }
        }
        std::string beside;
        for (const std::string& other : row) beside += other + "\x1f";
        const std::vector<std::string> sentences = sentences_of(text.label);
        for (std::size_t k = 0; k < sentences.size(); ++k) {
            // Later sentences carry the first one, so a sentence is matched only under the same
            // opening.
            const std::string opening = k == 0 ? std::string() : sentences.front();
            const std::string statement = beside + "\x1e" + opening + "\x1e" + sentences[k];
            ++by_item[statement][text.item];
            sentence_of[statement] = sentences[k];
        }
    }
    std::set<std::string> twice;
    for (const auto& [statement, items] : by_item) {
        // Item "" counts as the page as a whole: a statement is reported when it appears there and
        // in some item, or twice in one item.
        const bool page_and_item = items.contains("") && items.size() > 1;
        const bool again = std::ranges::any_of(items, [](const auto& item) { return item.second > 1; });
        if (page_and_item || again) twice.insert(sentence_of[statement]);
    }
    return twice;
}

std::vector<std::string> faults_in_words(const std::string& text, const WordsContext& context) {
    std::vector<std::string> faults;
    std::set<std::string> named;
    for (const std::string& token : tokens_of(text)) {
        // A token repeated in the text is reported once.
        if (named.contains(token)) continue;
        if (is_program_name(token)) {
            faults.push_back("names the program's id " + token);
            named.insert(token);
        } else if (is_machine_path(token, context.home)) {
            faults.push_back("shows the path " + token);
            named.insert(token);
        }
    }
    // The lock words are matched on the lowered text and are a fault only when no other program
    // holds the lock.
    if (!context.lock_held && lowered(text).find(kLockWords) != std::string::npos) {
        faults.push_back("speaks of another program while none holds the settings");
    }
    std::set<std::string> said;
    // Only exact repeats within this one text count here; repeats across texts are said_twice's
    // concern.
    for (const std::string& sentence : sentences_of(text)) {
        if (!said.insert(sentence).second) faults.push_back("says twice: " + sentence);
    }
    return faults;
}

}  // namespace settings::testing
