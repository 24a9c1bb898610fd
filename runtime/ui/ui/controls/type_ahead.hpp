#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mirn::ui::controls {

// Finding an option of a list by typing its beginning, as in any desktop list: keys typed in
// quick succession make one prefix, and the first option that begins with it is the one found.
// After a pause the next key starts a new prefix. UI thread only.
class TypeAhead {
  public:
    using Clock = std::chrono::steady_clock;
    // A pause this long between two keys starts a new prefix.
    static constexpr Clock::duration kPause = std::chrono::seconds(1);

    // Adds `text` to the prefix typed so far (to a new one after a pause) and answers the first
    // option that begins with it, ASCII letters in either case; none when no option does.
    std::optional<std::size_t> type(std::string_view text, Clock::time_point now,
                                    std::span<const std::string> options);
    // Whether a key typed at `now` would go on with the prefix: a space is then part of it
    // rather than a choice.
    bool typing(Clock::time_point now) const;
    void reset();

  private:
    std::string prefix_;
    std::optional<Clock::time_point> last_;
};

}  // namespace mirn::ui::controls
