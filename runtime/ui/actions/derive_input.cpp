/*
 * Builds an action's input schema text by walking its parameters once. Each parameter becomes a
 * property keyed by its name, and the required names are collected alongside. Both are then
 * wrapped in an object schema that is dumped compactly.
 */
#include "actions/derive_input.hpp"

#include <nlohmann/json.hpp>

namespace mirn::actions {

std::string derive_input(std::span<const ActionParam> params, std::string_view description) {
    using Json = nlohmann::ordered_json;
    Json properties = Json::object();
    Json required = Json::array();
    for (const ActionParam& param : params) {
        Json property = Json::object();
        switch (param.kind) {
            case ParamKind::Boolean:
                property["type"] = "boolean";
                break;
            case ParamKind::Number:
                property["type"] = "number";
                break;
            case ParamKind::Choice:
                property["type"] = "string";
                if (!param.choices.empty()) property["enum"] = param.choices;
                break;
        }
        property["title"] = param.label;
        if (param.description) property["description"] = *param.description;
        if (param.schema && param.schema->minimum) property["minimum"] = *param.schema->minimum;
        if (param.schema && param.schema->maximum) property["maximum"] = *param.schema->maximum;
        properties[param.name] = std::move(property);
        // A repeated parameter name overwrites the earlier property but is still listed twice in
        // required.
        if (param.required) required.push_back(param.name);
    }
    Json schema = Json::object();
    schema["type"] = "object";
    if (!description.empty()) schema["description"] = description;
    schema["properties"] = std::move(properties);
    schema["required"] = std::move(required);
    return schema.dump();
}

}  // namespace mirn::actions
