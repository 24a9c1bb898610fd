/*
 * Keeps the server's objects by id as successive JSON arrays arrive, and collects them to build
 * the graph. Each array element either removes its id, merges into a stored metadata object, or
 * replaces the stored object whole.
 */
#include "media/pipewire_object_set.hpp"

#include <vector>

#include "media/pipewire_metadata.hpp"
#include "media/pipewire_objects.hpp"

namespace mirn::media::pipewire {
namespace {

using nlohmann::json;

constexpr std::string_view kMetadataInterface = "PipeWire:Interface:Metadata";

bool removed(const json& object) {
    const auto info = object.find("info");
    // A removal marker has no type and a null info, as in {"id": 5, "info": null}.
    return object.find("type") == object.end() && info != object.end() && info->is_null();
}

}  // namespace

bool is_metadata(const json& object) {
    const auto type = object.find("type");
    return type != object.end() && type->is_string() &&
           type->get<std::string>() == kMetadataInterface;
}

bool merge_objects(ObjectSet& objects, std::string_view array_text) {
    // Parsing without exceptions turns bad text into a discarded value, so false is returned
    // before `objects` is touched.
    json parsed = json::parse(array_text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return false;
    for (json& object : parsed) {
        if (!object.is_object()) continue;
        const auto id = object.find("id");
        if (id == object.end() || !id->is_number_unsigned()) continue;
        const auto key = id->get<std::uint32_t>();
        const auto kept = objects.find(key);
        if (removed(object)) {
            objects.erase(key);
        } else if (kept != objects.end() && is_metadata(object) && is_metadata(kept->second)) {
            // Merging happens only when both the stored and the incoming object are metadata; any
            // other pair is replaced whole.
            merge_metadata(kept->second, object);
        } else {
            objects[key] = std::move(object);
        }
    }
    return true;
}

audio::AudioGraph graph_of(const ObjectSet& objects) {
    std::vector<const json*> each;
    each.reserve(objects.size());
    for (const auto& [id, object] : objects) each.push_back(&object);
    return graph_from_objects(each);
}

}  // namespace mirn::media::pipewire
