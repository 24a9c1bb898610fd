#include "panes/kit/unreadable_settings.hpp"

#include "atomic_file/safe_read.hpp"
#include "settings_store/document_sections.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::panes {
namespace {

std::string lowered_start(std::string text) {
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::optional<std::string> unreadable_settings_words(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    auto text = mirn::atomic_file::read_document(path);
    // A file that does not read is left as it is by every save (see document_edit.hpp).
    if (!text) {
        return name + " cannot be read: " + lowered_start(text.error().reason) +
               ". The settings kept in it show their defaults here, and no change is saved until "
               "it can be read.";
    }
    if (!text->has_value()) return std::nullopt;
    // One that reads but is no document is moved aside by the next save, which starts anew.
    if (!mirn::settings_store::read_sections(**text)) {
        return name +
               " does not hold settings this program can read, so the settings kept in it show "
               "their defaults here. Your next change keeps that file beside it, renamed " +
               name + ".unreadable- and the time, and starts a new one.";
    }
    return std::nullopt;
}

std::optional<std::string> unreadable_settings_words() {
    const std::optional<std::filesystem::path> path = mirn::settings_store::settings_path();
    if (!path) return std::nullopt;
    return unreadable_settings_words(*path);
}

}  // namespace settings::panes
