/*
 * String helpers for print queue names: making one from a printer's name, checking one, and
 * lowering ASCII case.
 */
#include "os_actions/printing/printing_names.hpp"

#include <cctype>

namespace mirn::os_actions::printing::names {

std::string queue_name_for(std::string_view printer_name) {
    std::string name;
    // Example: "HP LaserJet 4" becomes "HP_LaserJet_4"; an empty name becomes "Printer".
    for (unsigned char c : printer_name)
        name.push_back(std::isalnum(c) || c == '-' ? static_cast<char>(c) : '_');
    return name.empty() ? std::string("Printer") : name;
}

bool valid_queue_name(std::string_view name) {
    if (name.empty() || name.size() > 127) return false;
    for (unsigned char c : name) {
        // c <= ' ' rejects the space and every control byte below it; bytes from 0x80 up pass.
        if (c <= ' ' || c == 0x7f || c == '/' || c == '\\' || c == '#' || c == '?' || c == '"' ||
            c == '\'')
            return false;
    }
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace mirn::os_actions::printing::names
