#pragma once

// For the PipeWire files of this module only: the session's "default" metadata as the watch keeps
// it. A watching "pw-dump" tells a metadata object whole when it appears, but its later changes
// late or not at all; "pw-metadata --monitor" tells each change as a line. Both are merged into
// the object's JSON as "pw-dump" describes it, entries by subject and key.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mirn::media::pipewire {

// One line of "pw-metadata --monitor":
//   update: id:0 key:'default.audio.sink' value:'{"name":"speakers"}' type:'Spa:String:JSON'
//   remove: id:0 key:'default.audio.sink'
//   remove: id:0 all keys
struct MetadataLine {
    std::uint32_t subject = 0;
    // None: every key of the subject.
    std::optional<std::string> key;
    // None: the entry was taken out.
    std::optional<std::string> value;
    std::string type;
};
std::optional<MetadataLine> parse_metadata_line(std::string_view line);

void apply_metadata_line(nlohmann::json& object, const MetadataLine& line);
// Takes the entries a described `change` holds into `object` (an entry whose value is null is
// taken out), and its properties when it has them.
void merge_metadata(nlohmann::json& object, nlohmann::json& change);

}  // namespace mirn::media::pipewire
