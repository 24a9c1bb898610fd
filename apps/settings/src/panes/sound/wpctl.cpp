/*
 * Runs the wpctl tool through the bounded runner and turns what it prints into device lists and a
 * volume. Status output is first made into valid UTF-8, then read line by line: leading spaces and
 * box-drawing marks are stripped, headings switch between sinks and sources inside the top-level
 * Audio block, and each "id. name [details]" line becomes an entry with its default star. Volume
 * reads take the first number after the first colon and clamp it into [0, 1]. Volume writes turn a
 * percent into a fraction argument, and graph nodes map straight into the same lists.
 */
#include "panes/sound/wpctl.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <chrono>
#include <string>

#include "bounded_command/run.hpp"
#include "bounded_text/bounded_text.hpp"

namespace settings::panes::sound {
namespace {

constexpr std::string_view kProgram = "wpctl";
// The limit every call hands to the runner, next to the runner's default output limit.
constexpr std::chrono::seconds kTimeLimit{5};
// Passed as the target so that get-volume and set-volume act on whichever source is the default,
// without looking up an id.
constexpr std::string_view kDefaultSource = "@DEFAULT_AUDIO_SOURCE@";

// The box-drawing characters wpctl indents its tree with (U+2524, the right tee, is not one).
constexpr std::array<std::string_view, 10> kTreeMarks = {
    "\u2500", "\u2502", "\u250C", "\u2510", "\u2514", "\u2518", "\u251C", "\u252C", "\u2534",
    "\u253C"};

// The C locale's whitespace set, tested directly so no locale is consulted and a negative char
// needs no cast.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// The length of the indentation mark at the start of `text`: a space or a tree mark; 0 for none.
std::size_t mark_length(std::string_view text) {
    if (text.empty()) return 0;
    // Each whitespace byte counts as a one-byte mark, so a run like "  │  ├─" is removed piece by
    // piece.
    if (is_space(text.front())) return 1;
    for (std::string_view mark : kTreeMarks) {
        if (text.starts_with(mark)) return mark.size();
    }
    return 0;
}

std::string_view without_indentation(std::string_view line) {
    while (std::size_t n = mark_length(line)) line.remove_prefix(n);
    return line;
}

// Invalid UTF-8 sequences become U+FFFD.
std::string decode_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
        // is 4. Continuation bytes and 0xF8 and above get 0 and are invalid.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        }
        if (valid && length > 1) {
            // Keeps the lead byte's payload bits: 0xFF >> 3 is 0x1F for length 2, 0x0F for length
            // 3 and 0x07 for length 4.
            std::uint32_t cp = c & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            }
            // A code point written in more bytes than it needs is rejected: C0 80 decodes to 0
            // with length 2.
            const bool overlong = (length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) ||
                                  (length == 4 && cp < 0x10000);
            valid = !overlong && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (!valid) {
            // Only the lead byte is replaced and skipped, so the bytes after it are examined
            // again: E2 82 41 gives U+FFFD, U+FFFD, "A".
            out += "\uFFFD";
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

std::optional<std::uint32_t> parse_id(std::string_view text) {
    text = trim(text);
    // from_chars accepts neither leading whitespace nor '+', so both are removed first. The digit
    // check then rejects "+", "" and "-3".
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Values past 32 bits fail with out_of_range, and trailing text such as "45a" leaves end
    // short. Either gives none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

std::optional<std::string> default_name(const std::vector<AudioDeviceEntry>& entries) {
    // When several entries are flagged as default, the first one wins.
    auto found = std::ranges::find_if(entries, &AudioDeviceEntry::is_default);
    if (found == entries.end()) return std::nullopt;
    return found->name;
}

std::vector<AudioDeviceEntry> entries_of(const std::vector<mirn::media::audio::AudioNode>& nodes) {
    std::vector<AudioDeviceEntry> entries;
    entries.reserve(nodes.size());
    for (const auto& node : nodes) entries.push_back({node.display_name, node.id, node.is_default});
    return entries;
}

}  // namespace

std::expected<void, std::string> run_wpctl(std::span<const std::string> args) {
    auto ran = mirn::bounded_command::run(kProgram, args,
                                          mirn::bounded_command::kDefaultOutputLimit, kTimeLimit);
    if (!ran) return std::unexpected("wpctl control failed: " + ran.error().text());
    // A run that finished unsuccessfully reports the tool's own standard error instead of the
    // runner's text.
    if (!ran->succeeded()) {
        return std::unexpected(mirn::bounded_text::helper_message(ran->standard_error));
    }
    return {};
}

// For example, "Audio" then " ├─ Sinks:" then " │  *   46. Built-in Stereo [vol: 0.40]" adds sink
// 46, "Built-in Stereo", as the default.
AudioDeviceLists parse_wpctl_status(std::string_view text) {
    enum class Section { None, Sinks, Sources };
    AudioDeviceLists lists;
    Section section = Section::None;
    // Device headings count only inside the top-level "Audio" block: "Video" has its own
    // "Sources:", the cameras.
    bool in_audio = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read, and text then ends up empty so the loop
        // stops.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);

        std::string_view rest = without_indentation(line);
        if (rest.empty()) continue;
        // Indentation is measured on the raw line, so a line counts as top-level only when its
        // first byte is neither whitespace nor a tree mark.
        const bool indented = mark_length(line) != 0;
        // Every top-level line resets the block: only one reading exactly "Audio" opens it, and
        // "Video" or "Settings" closes it.
        if (!indented) in_audio = trim(rest) == "Audio";
        if (in_audio && rest == "Sinks:") {
            section = Section::Sinks;
            continue;
        }
        if (in_audio && rest == "Sources:") {
            section = Section::Sources;
            continue;
        }
        // Any other heading, such as "Devices:" or "Streams:", and any top-level line close the
        // section, so the lines under them are skipped.
        if (!indented || rest.ends_with(':')) {
            section = Section::None;
            continue;
        }
        if (section == Section::None) continue;

        bool is_default = false;
        if (rest.starts_with('*')) {
            is_default = true;
            rest.remove_prefix(1);
            while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
        }
        // The first '.' splits the id from the name, so dots later in a name stay part of it.
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) continue;
        const std::optional<std::uint32_t> id = parse_id(rest.substr(0, dot));
        if (!id) continue;
        std::string_view name = trim(rest.substr(dot + 1));
        // Everything from the last '[' on is dropped, together with the spaces before it.
        if (const std::size_t bracket = name.rfind('['); bracket != std::string_view::npos) {
            name = trim(name.substr(0, bracket));
        }
        if (name.empty()) continue;
        auto& list = section == Section::Sinks ? lists.sinks : lists.sources;
        list.push_back({std::string(name), *id, is_default});
    }
    return lists;
}

AudioDeviceLists read_wpctl_device_lists() {
    const std::array<std::string, 1> args = {"status"};
    auto ran = mirn::bounded_command::run(kProgram, args,
                                          mirn::bounded_command::kDefaultOutputLimit, kTimeLimit);
    // A failed run and a run that lists no devices both come back as empty lists.
    if (!ran || !ran->succeeded()) return {};
    // Decoding first means every stored name is valid UTF-8.
    return parse_wpctl_status(decode_utf8(ran->standard_output));
}

std::optional<float> parse_wpctl_volume(std::string_view text) {
    const std::string decoded = decode_utf8(text);
    std::string_view line = decoded;
    line = line.substr(0, line.find('\n'));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view value = line.substr(colon + 1);
    // "Volume: 0.40 [MUTED]" keeps " 0.40 [MUTED]". Any further colon cuts the text there, and the
    // first word "0.40" gives 0.4.
    value = trim(value.substr(0, value.find(':')));
    std::size_t word_end = 0;
    while (word_end < value.size() && !is_space(value[word_end])) ++word_end;
    const std::string word(value.substr(0, word_end));
    if (word.empty()) return std::nullopt;
    float volume = 0.0F;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), volume);
    // The whole word must parse, and "inf" or "nan", which from_chars accepts, are refused. "1.50"
    // clamps to 1.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(volume)) {
        return std::nullopt;
    }
    return std::clamp(volume, 0.0F, 1.0F);
}

std::optional<float> read_wpctl_input_volume() {
    const std::array<std::string, 2> args = {"get-volume", std::string(kDefaultSource)};
    auto ran = mirn::bounded_command::run(kProgram, args,
                                          mirn::bounded_command::kDefaultOutputLimit, kTimeLimit);
    if (!ran || !ran->succeeded()) return std::nullopt;
    return parse_wpctl_volume(ran->standard_output);
}

std::string wpctl_volume_argument(float percent) {
    // std::clamp returns NaN unchanged, because every comparison with it is false, so NaN is made
    // 0 first.
    if (std::isnan(percent)) percent = 0.0F;
    // 50 gives 0.5, 150 gives 1 and -3 gives 0. The outer clamp keeps the divided value inside [0,
    // 1].
    const float fraction = std::clamp(std::clamp(percent, 0.0F, 100.0F) / 100.0F, 0.0F, 1.0F);
    std::array<char, 32> buffer{};
    // Without a precision, to_chars writes the shortest text that reads back as the same float.
    // The error code is not checked.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), fraction);
    return std::string(buffer.data(), end);
}

std::expected<void, std::string> set_input_volume_with_wpctl(float percent) {
    const std::array<std::string, 3> args = {"set-volume", std::string(kDefaultSource),
                                             wpctl_volume_argument(percent)};
    return run_wpctl(args);
}

std::expected<void, std::string> set_default_with_wpctl(std::uint32_t device_id) {
    // The id goes to wpctl as plain decimal text.
    const std::array<std::string, 2> args = {"set-default", std::to_string(device_id)};
    return run_wpctl(args);
}

std::optional<std::string> default_sink_name(const AudioDeviceLists& lists) {
    return default_name(lists.sinks);
}

std::optional<std::string> default_source_name(const AudioDeviceLists& lists) {
    return default_name(lists.sources);
}

AudioDeviceLists device_lists_from_graph(const mirn::media::audio::AudioGraph& graph) {
    return {entries_of(graph.sinks), entries_of(graph.sources)};
}

}  // namespace settings::panes::sound
