/*
 * Rewrites the input sources in place as canonical identifiers, parsing each one with
 * KeyboardInputSource::parse.
 */
#include "settings_store/hardware/input_config.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "settings_store/hardware/keyboard_source.hpp"

namespace mirn::settings_store::hardware {
namespace {

constexpr const char* kFallbackSource = "us";

}  // namespace

void RichInputConfig::normalise_sources() {
    std::vector<std::string> canonical;
    canonical.reserve(sources.size());
    std::unordered_set<std::string> seen;
    for (const auto& code : sources) {
        auto source = KeyboardInputSource::parse(code);
        if (source && seen.insert(source->id).second) canonical.push_back(std::move(source->id));
    }

    // For example, sources {"us", "de(neo)", "us", "?"} with active "fr" become {"fr", "us",
    // "de:neo"}: the bad and repeated entries go, and the missing active source goes first.
    if (auto active = KeyboardInputSource::parse(active_source)) {
        if (!seen.contains(active->id)) canonical.insert(canonical.begin(), active->id);
        active_source = std::move(active->id);
    } else if (!canonical.empty()) {
        active_source = canonical.front();
    } else {
        // Nothing parsed at all, so both the active source and the list fall back to "us".
        active_source = kFallbackSource;
        canonical.emplace_back(kFallbackSource);
    }
    sources = std::move(canonical);
}

}  // namespace mirn::settings_store::hardware
