#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirn::actions {

// The kind byte of a parameter. A choice parameter without choices takes free text.
enum class ParamKind : std::uint8_t {
    Choice = 0,
    Number = 2,
    Boolean = 3,
};

// Bounds of a number parameter, both inclusive. Written as {"minimum": m, "maximum": M}.
struct ParamSchema {
    std::optional<double> minimum;
    std::optional<double> maximum;

    friend bool operator==(const ParamSchema&, const ParamSchema&) = default;
};

struct ActionParam {
    std::vector<std::string> choices;
    std::string name;
    std::string label;
    std::optional<std::string> description;
    bool required = true;
    ParamKind kind = ParamKind::Choice;
    std::optional<ParamSchema> schema;

    static ActionParam choice(std::string name, std::string label,
                              std::vector<std::string> choices = {});
    static ActionParam number(std::string name, std::string label);
    static ActionParam boolean(std::string name, std::string label);

    ActionParam with_schema(ParamSchema bounds) &&;
    ActionParam with_choices(std::vector<std::string> replacement) &&;
    ActionParam optional() &&;

    friend bool operator==(const ActionParam&, const ActionParam&) = default;
};

}  // namespace mirn::actions
