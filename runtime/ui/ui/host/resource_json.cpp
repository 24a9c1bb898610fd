/*
 * Writes resources and their actions as JSON text through one recursive writer. Each resource
 * carries its actions and then its children. `resource_json` writes one tree. `resources_json`
 * wraps several trees in an array, in order.
 */
#include "ui/host/resource_json.hpp"

#include <utility>

#include "json/json.hpp"
#include "json/writer.hpp"

namespace mirn::ui::host {
namespace {

void write_action(json::Writer& out, const actions::ActionSpec& spec) {
    out.begin_object();
    out.key("id");
    out.string(spec.id());
    out.key("label");
    out.string(spec.label());
    out.key("description");
    out.string(spec.description());
    out.key("kind");
    // The kind goes out as its number, not a name.
    out.unsigned_integer(static_cast<std::uint8_t>(spec.kind()));
    out.key("operation");
    if (spec.operation_name()) {
        out.string(*spec.operation_name());
    } else {
        out.null();
    }
    out.key("input");
    // The schema is made by the action model and is always an object; anything else is
    // written as null rather than as broken JSON.
    auto schema = json::read<json::Value>(spec.input());
    // A schema that fails to parse is written as null.
    json::Codec<json::Value>::write(out, schema ? *schema : json::Value());
    out.key("destructive");
    out.boolean(spec.is_destructive());
    out.key("privileged");
    out.boolean(spec.is_privileged());
    out.end_object();
}

void write_resource(json::Writer& out, const actions::Resource& resource) {
    out.begin_object();
    out.key("id");
    out.string(resource.id());
    out.key("kind");
    out.string(resource.kind());
    out.key("label");
    out.string(resource.label());
    out.key("actions");
    out.begin_array();
    for (const actions::ActionSpec& spec : resource.actions()) write_action(out, spec);
    out.end_array();
    out.key("children");
    out.begin_array();
    // Children are written depth-first inside their parent, so the nesting of the text follows the
    // tree.
    for (const actions::Resource& child : resource.children()) write_resource(out, child);
    out.end_array();
    out.end_object();
}

}  // namespace

std::string resource_json(const actions::Resource& resource) {
    json::Writer out;
    write_resource(out, resource);
    return std::move(out).text();
}

std::string resources_json(std::span<const actions::Resource> resources) {
    json::Writer out;
    out.begin_array();
    for (const actions::Resource& resource : resources) write_resource(out, resource);
    out.end_array();
    return std::move(out).text();
}

}  // namespace mirn::ui::host
