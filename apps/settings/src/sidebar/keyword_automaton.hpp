#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace settings {

// Finds which of a fixed set of words occur in a text, in one pass over the text whatever the
// number of words: a text pasted whole is read once, not once per word. Each word carries a
// mask; a scan answers the union of the masks of the words met. ASCII letters of the text are
// compared lower-cased, the words as they are.
class KeywordAutomaton {
  public:
    struct Word {
        std::string_view text;
        std::uint32_t mask = 0;
    };

    explicit KeywordAutomaton(std::span<const Word> words);

    std::uint32_t scan(std::string_view text) const;

  private:
    // Bytes no word holds share class 0, so the table has a column per byte the words use.
    std::array<std::uint8_t, 256> class_of_{};
    std::size_t classes_ = 1;
    std::vector<std::uint32_t> next_;   // the state after a byte: [state * classes_ + class]
    std::vector<std::uint32_t> found_;  // per state: the masks of the words ending there
    std::uint32_t all_ = 0;             // every word's mask: nothing more can be found
};

}  // namespace settings
