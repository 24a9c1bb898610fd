#pragma once

#include <expected>
#include <string>

#include "preferences/personal_prefs.hpp"

namespace settings {

// A page's change of the locale: the members that differ between `before` (the locale as the
// page had it) and `after` are set on the locale as stored, read under the document's lock,
// whose other members keep their stored values, another program's change included. Answers the
// locale as stored afterwards.
std::expected<Locale, std::string> save_locale_change(const Locale& before, const Locale& after);

}  // namespace settings
