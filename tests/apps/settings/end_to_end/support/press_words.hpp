#pragma once

// The one check every text a press brings passes: a person reads words, never the program's
// own names for things nor the machine's files, hears of another program only while one holds
// the settings, and is told a thing once.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace settings::testing {

// The reason a change waits that only another program holding the settings makes true.
constexpr std::string_view kLockWords = "another program is changing the settings";

// `text` in lower case, for finding words in it whatever their case.
std::string lowered(std::string text);

struct WordsContext {
    std::filesystem::path home;  // the test's HOME, a path no text may show
    bool lock_held = false;      // another program holds the preferences' lock
};

// What is wrong with `text`, one line per fault; none when it reads well.
std::vector<std::string> faults_in_words(const std::string& text, const WordsContext& context);

// The sentences of `text` of three words or more, as a person reads them.
std::vector<std::string> sentences_of(const std::string& text);

// A text as the page shows it: its words, the item whose block it stands in (none for the page
// as a whole), and its top and bottom edges.
struct PageText {
    std::string label;
    std::string item;
    double top = 0.0;
    double bottom = 0.0;
};

// The sentences the page tells twice. A sentence is one statement with what it is said of: its
// item, the texts beside it on its row (a value row's label or value), and the sentence that
// opens its text when it does not open it itself. The same words said of two printers, under
// two row labels or after two openings are two statements; the same statement twice, or said
// on the page as a whole and again in an item's block, is told twice.
std::set<std::string> said_twice(const std::vector<PageText>& texts);

}  // namespace settings::testing
