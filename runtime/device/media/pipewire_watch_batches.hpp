#pragma once

// For the PipeWire files of this module only: the JSON arrays a watching "pw-dump" prints one
// after another, cut apart as the text arrives in pieces of any size.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirn::media::pipewire {

class BatchSplitter {
  public:
    void append(std::string_view text);
    // The next complete top-level array, in order; none until one has ended. Text between
    // arrays (line ends) is passed over.
    std::optional<std::string> next();
    // How much text waits for its array to end.
    std::size_t pending() const { return text_.size(); }

  private:
    std::string text_;
    // How far `text_` was looked at, and what was open there.
    std::size_t scanned_ = 0;
    std::size_t depth_ = 0;
    bool in_string_ = false;
    bool escaped_ = false;
};

}  // namespace mirn::media::pipewire
