/*
 * Cuts a stream of text into complete top-level JSON arrays. `append` only adds text, and `next`
 * resumes scanning where the last call stopped. Between calls, `depth_`, `in_string_` and
 * `escaped_` keep the bracket depth and the string state, so a piece may end anywhere, even inside
 * a string.
 */
#include "media/pipewire_watch_batches.hpp"

namespace mirn::media::pipewire {

void BatchSplitter::append(std::string_view text) { text_.append(text); }

std::optional<std::string> BatchSplitter::next() {
    // The scan starts at `scanned_`, so no character is looked at twice across calls.
    for (; scanned_ < text_.size(); ++scanned_) {
        const char c = text_[scanned_];
        if (in_string_) {
            // The character after a backslash is passed over, so an escaped quote does not close
            // the string.
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                in_string_ = false;
            }
            continue;
        }
        if (depth_ == 0) {
            // Only an array opens a batch; anything else before one is dropped.
            if (c != '[') {
                text_.erase(0, scanned_ + 1);
                // `scanned_` wraps to the largest `size_t`, and the loop's `++scanned_` brings it
                // back to 0, the new start of `text_`.
                scanned_ = static_cast<std::size_t>(-1);
                continue;
            }
            text_.erase(0, scanned_);
            scanned_ = 0;
            depth_ = 1;
            continue;
        }
        if (c == '"') {
            in_string_ = true;
        } else if (c == '[' || c == '{') {
            ++depth_;
        } else if ((c == ']' || c == '}') && --depth_ == 0) {
            std::string batch = text_.substr(0, scanned_ + 1);
            text_.erase(0, scanned_ + 1);
            scanned_ = 0;
            return batch;
        }
    }
    return std::nullopt;
}

}  // namespace mirn::media::pipewire
