#pragma once

// The one check every text a press brings passes: a person reads words, never the program's
// own names for things nor the machine's files, hears of another program only while one holds
// the settings, and is told a thing once.

#include <filesystem>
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

// The sentences of `text` of three words or more, as a person reads them: a sentence twice on
// the page is one told twice.
std::vector<std::string> sentences_of(const std::string& text);

}  // namespace settings::testing
