#pragma once

// How the Region page takes the formats chosen in its control document: the person's pick in a
// list (the edit key) or a setting from outside (the setting key).

#include <functional>
#include <string_view>

#include "collab/document.hpp"
#include "preferences/personal_prefs.hpp"

namespace settings::panes::region_formats {

// Records a setting key's new text, as the pane tells the action host about it.
using RecordSetting = std::function<void(std::string_view key, std::string_view text)>;

// Takes every field's chosen text into `locale`: the edit key's text when it differs from the
// current label, else the setting key's when that differs, else nothing. A text that names no
// value is dropped. Afterwards both keys hold the field's label, so a later change under either
// one is seen and the list shows what holds. True when the locale changed.
bool take_region_changes(mirn::collab::Document& document, Locale& locale,
                         const RecordSetting& record);

}  // namespace settings::panes::region_formats
