#include "collab_types/access_state.hpp"

#include "atomic_file/safe_read.hpp"
#include "collab/utf8.hpp"
#include "json/json.hpp"
#include "settings_store/settings_path.hpp"

namespace mirn::collab_types {

AccessState parse_access_state(std::string_view text) {
    // The typed read skips members it does not know without counting their depth; the limit
    // holds for the whole document all the same.
    if (auto whole = mirn::json::read<mirn::json::Value>(text); !whole) {
        return AccessParseFailure{std::move(whole.error().message)};
    }
    auto tree = mirn::json::read<TreeView>(text);
    if (!tree) return AccessParseFailure{std::move(tree.error().message)};
    return std::move(*tree);
}

AccessState read_access_state_file(const std::filesystem::path& path) {
    // Another program writes this file. What is no regular file within the document limit (a
    // folder, a FIFO, a device) counts as no document, and is never waited on or read without end.
    auto bytes = mirn::atomic_file::read_document(path);
    if (!bytes || !*bytes) return NoAccessDocument{};
    // Bytes that are not text count as a missing document, not as a broken one.
    if (!mirn::collab::utf8::is_valid(**bytes)) return NoAccessDocument{};
    return parse_access_state(**bytes);
}

AccessState read_access_state() {
    const auto path = mirn::settings_store::config_path(kAccessStateFile);
    if (!path) return NoAccessDocument{};
    return read_access_state_file(*path);
}

}  // namespace mirn::collab_types
