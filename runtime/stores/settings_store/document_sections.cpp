/*
 * Splits the settings text into its top-level members so that one bad member does not spoil the
 * rest. A reader walks only the outer object, cuts out each value's text, and reads that text
 * alone with the strict reader. A member that fails there goes to `faulty`, and the walk goes on.
 * Only a fault in the outer structure ends the walk, and it becomes one whole-document message
 * from unusable_reason.
 */
#include "settings_store/document_sections.hpp"

#include <algorithm>

#include "json/json.hpp"

namespace mirn::settings_store {
namespace {

using mirn::json::Value;

constexpr mirn::json::ReadOptions kStrict{.check_utf8 = true};

bool blank_text(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The whole-document message for text that the member walk could not get through; the strict
// reader words it with its line and column.
std::string unusable_reason(std::string_view text, const mirn::json::Error& walk_error) {
    // The strict reader runs on the whole text only to word the message. If it fails, its own
    // message is used. If the text reads but is not an object, that is said. Otherwise the walk's
    // error is the cause, such as a repeated top-level key.
    auto whole = mirn::json::read<Value>(text, kStrict);
    if (!whole) return "is not valid JSON (" + whole.error().message + ")";
    if (!whole->as_object()) return "is not a JSON object";
    return "is not valid JSON (" + walk_error.message + ")";
}

}  // namespace

std::expected<DocumentSections, std::string> read_sections(std::string_view text) {
    DocumentSections sections;
    if (blank_text(text)) return sections;
    mirn::json::Reader reader(text, mirn::json::ReadOptions{.check_utf8 = true, .max_depth = 1});
    if (reader.peek() != mirn::json::Kind::object) {
        // An empty walk error is passed because unusable_reason words this case from its strict
        // read of the whole text.
        return std::unexpected(unusable_reason(text, mirn::json::Error{}));
    }
    reader.begin_object();
    std::vector<std::string> names;
    std::string_view key;
    for (bool first = true;; first = false) {
        if (reader.next_key(first, key) != mirn::json::Reader::Step::item) break;
        std::string name(key);
        // A repeated top-level name fails the whole walk, not just one section: {"a":1,"a":2}
        // answers with an error, and neither "a" is kept.
        if (std::ranges::find(names, name) != names.end()) {
            reader.fail_value(mirn::json::message::duplicate_field(name));
            break;
        }
        if (!reader.expect_colon()) break;
        // peek comes before offset so that `begin` is taken at the value itself. The slice from
        // there to where skip_value stopped is that member's text.
        reader.peek();
        const std::size_t begin = reader.offset();
        if (!reader.skip_value()) break;
        const std::string_view value_text = text.substr(begin, reader.offset() - begin);
        names.push_back(name);
        if (auto value = mirn::json::read<Value>(value_text, kStrict)) {
            sections.readable.emplace_back(std::move(name), *std::move(value));
        } else {
            sections.faulty.emplace_back(std::move(name), value.error().message);
        }
    }
    // finish runs only after a walk that has not already failed. A failure from either ends in one
    // whole-document message, and the sections gathered so far are dropped.
    if (!reader.failed()) reader.finish();
    if (reader.failed()) return std::unexpected(unusable_reason(text, reader.error()));
    return sections;
}

}  // namespace mirn::settings_store
