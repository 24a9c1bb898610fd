/*
 * Reconciles the control document with the locale once per sync. For each field it applies a
 * changed pick or setting, then writes the resulting label back under both keys.
 */
#include "panes/region_formats/region_sync.hpp"

#include <optional>
#include <string>

#include "panes/region_formats/region_formats.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/setting_entries.hpp"

namespace settings::panes::region_formats {

bool take_region_changes(mirn::collab::Document& document, Locale& locale,
                         const RecordSetting& record) {
    const Locale before = locale;
    const auto root = mirn::collab::ObjId::root();
    for (const RegionFieldInfo& info : kRegionFields) {
        const std::string current(region_label(locale, info.field));
        const std::optional<std::string> edit = doc_text(document, root, info.edit_key);
        const std::optional<std::string> setting =
            take_setting_change(document, info.setting_key, current);
        // A pick in the list wins over an outside setting in the same pass. An unknown text fails
        // to apply and leaves the field as it was, and the rewrite below then replaces that text
        // with the current label.
        if (edit && *edit != current) {
            apply_region_text(locale, info.field, *edit);
        } else if (setting) {
            apply_region_text(locale, info.field, *setting);
        }
        const std::string_view label = region_label(locale, info.field);
        if (doc_text(document, root, info.setting_key) != label) record(info.setting_key, label);
        if (doc_text(document, root, info.edit_key) != label) {
            (void)document.put(root, info.edit_key, mirn::collab::ScalarValue(std::string(label)));
        }
    }
    return locale != before;
}

}  // namespace settings::panes::region_formats
