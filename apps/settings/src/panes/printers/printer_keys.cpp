/*
 * Builds the printers page's control ids and the key each printer or job contributes to them.
 * printer_key reduces a name byte by byte to lower-case letters, digits and "_", so different
 * names can give the same key. distinct_keys settles such clashes with numeric suffixes before
 * keys reach the id builders.
 */
#include "panes/printers/printer_keys.hpp"

#include <fmt/format.h>

#include <unordered_set>

namespace settings::panes::printers {

std::string printer_key(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            key.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            key.push_back(c);
        } else {
            // Each non-ASCII byte counts on its own, so a two-byte UTF-8 letter gives two
            // underscores: "Büro" becomes "b__ro".
            key.push_back('_');
        }
    }
    return key;
}

std::string printer_control_id(std::string_view action, std::string_view key) {
    return fmt::format("settings.printers.{}.{}", action, key);
}

std::string confirm_remove_id(std::string_view key) {
    return fmt::format("settings.printers.confirm_remove.{}", key);
}

std::string cancel_remove_id(std::string_view key) {
    return fmt::format("settings.printers.cancel_remove.{}", key);
}

std::string job_control_id(std::string_view action, std::string_view key) {
    return fmt::format("settings.printers.job.{}.{}", action, key);
}

std::string add_printer_id(std::string_view key) {
    return fmt::format("settings.printers.add.{}", key);
}

std::vector<std::string> distinct_keys(const std::vector<std::string>& names) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) keys.push_back(printer_key(name));
    // Keys as given are kept by the first name that has them; only later ones move aside.
    std::unordered_set<std::string> taken;
    std::vector<bool> first(keys.size(), false);
    // Every unsuffixed key is registered before any suffix is chosen, so a suffix never takes a
    // key that a later name has unchanged.
    for (std::size_t i = 0; i < keys.size(); ++i) first[i] = taken.insert(keys[i]).second;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (first[i]) continue;
        std::string candidate;
        for (int n = 2;; ++n) {
            // Example: keys "hp_1", "hp_1", "hp_1_2". The second "hp_1" finds "hp_1_2" taken and
            // becomes "hp_1_3".
            candidate = fmt::format("{}_{}", keys[i], n);
            if (taken.insert(candidate).second) break;
        }
        keys[i] = std::move(candidate);
    }
    return keys;
}

}  // namespace settings::panes::printers
