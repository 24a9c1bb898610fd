// The preferences document: loading any text gives preferences, and merging into any text gives
// a document or a reason, never a crash.

#include "fuzz_check.hpp"
#include "preferences/preferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = mirn::fuzz::as_text(data, size);
    const settings::Preferences prefs = settings::parse_preferences(text);
    if (auto merged = settings::merge_preferences_json(prefs, text)) {
        mirn::fuzz::check(settings::parse_preferences(*merged) == prefs,
                          "merged preferences read back unchanged");
    }
    const settings::Locale locale = settings::parse_locale_json(text);
    (void)settings::merge_locale_json(locale, text);
    return 0;
}
