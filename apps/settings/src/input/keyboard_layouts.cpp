/*
 * Builds the keyboard layout catalogue. load_xkb_layouts reads the registry files in order and
 * takes the first that yields entries. It passes them through finish_catalogue, which drops
 * duplicate codes, sorts by case-folded label and appends the code to labels that repeat. If no
 * registry yields entries, the fixed built-in list is returned as written. push_layout_entry
 * appends one layout or variant in parsed code form.
 */
#include "input/keyboard_layouts.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "input/label_text.hpp"
#include "input/xkb_registry.hpp"
#include "settings_store/hardware/keyboard_source.hpp"

namespace settings::input {
namespace {

// Unique codes (first occurrence kept), stable order by case-folded label, and labels shared
// by several codes told apart by their code.
std::vector<KeyboardLayoutEntry> finish_catalogue(std::vector<KeyboardLayoutEntry> parsed) {
    std::vector<std::pair<std::string, KeyboardLayoutEntry>> keyed;
    keyed.reserve(parsed.size());
    std::unordered_set<std::string> seen;
    for (auto& entry : parsed) {
        // A repeated code is skipped, so the first entry with that code wins.
        if (!seen.insert(entry.code).second) continue;
        std::string key = unicode_lower(entry.label);
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    // The stable sort keeps registry order among labels that fold to the same key.
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, KeyboardLayoutEntry>::first);

    std::unordered_map<std::string, std::size_t> label_count;
    // Labels are counted exactly, not case-folded, so only identical labels are marked as shared.
    for (const auto& [key, entry] : keyed) ++label_count[entry.label];

    std::vector<KeyboardLayoutEntry> catalogue;
    catalogue.reserve(keyed.size());
    for (auto& [key, entry] : keyed) {
        // Two entries labelled X with codes a and b become "X · a" and "X · b".
        if (label_count[entry.label] > 1) entry.label += " · " + entry.code;
        catalogue.push_back(std::move(entry));
    }
    return catalogue;
}

}  // namespace

std::span<const std::filesystem::path> default_xkb_registries() {
    static const std::array<std::filesystem::path, 2> registries{
        "/usr/share/X11/xkb/rules/evdev.xml", "/usr/share/X11/xkb/rules/base.xml"};
    return registries;
}

std::vector<KeyboardLayoutEntry> builtin_keyboard_layouts() {
    return {
        {"us", "English (US)"},
        {"gb", "English (UK)"},
        {"us:colemak", "English (US) — Colemak"},
        {"us:dvorak", "English (US) — Dvorak"},
        {"de", "German"},
        {"fr", "French"},
        {"nl", "Dutch"},
        {"es", "Spanish"},
        {"it", "Italian"},
        {"pt", "Portuguese"},
        {"br", "Portuguese (Brazil)"},
        {"pl", "Polish"},
        {"ru", "Russian"},
        {"se", "Swedish"},
        {"no", "Norwegian"},
        {"dk", "Danish"},
    };
}

std::vector<KeyboardLayoutEntry> load_xkb_layouts() {
    return load_xkb_layouts(default_xkb_registries());
}

std::vector<KeyboardLayoutEntry> load_xkb_layouts(
    std::span<const std::filesystem::path> registries) {
    // A registry that fails to parse or yields no entries moves the search on; later files are
    // read only then.
    for (const auto& path : registries) {
        auto parsed = read_xkb_registry(path);
        if (parsed && !parsed->empty()) return finish_catalogue(std::move(*parsed));
    }
    return builtin_keyboard_layouts();
}

void push_layout_entry(std::vector<KeyboardLayoutEntry>& catalogue, std::string_view layout,
                       std::optional<std::string_view> variant, std::string_view label) {
    // The code text is the layout, then a colon and the variant when there is one. The stored code
    // is the parsed id, and text that does not parse adds no entry.
    std::string code_text(layout);
    if (variant) {
        code_text += ':';
        code_text += *variant;
    }
    auto source = mirn::settings_store::hardware::KeyboardInputSource::parse(code_text);
    if (!source) return;
    // A blank label shows the code text instead.
    const std::string_view shown = trim_space(label);
    catalogue.push_back(KeyboardLayoutEntry{
        .code = std::move(source->id),
        .label = shown.empty() ? std::move(code_text) : std::string(shown),
    });
}

}  // namespace settings::input
