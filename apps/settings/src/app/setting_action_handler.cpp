/*
 * Registers a parser for "settings.action". A payload that fails to parse gives an
 * invalid-arguments error carrying the parser's message. A payload that parses is always refused
 * with a message that names its key.
 */
#include "app/setting_action_handler.hpp"

#include <string>

#include "actions/operation_commands.hpp"
#include "actions/payload.hpp"

namespace settings {

void register_settings_action_handler(
    mirn::actions::ActionRegistry<mirn::collab::Document>& registry) {
    registry.insert(
        std::string(actions::command::settings_action),
        [](std::string_view args)
            -> std::expected<mirn::actions::TypedActionPtr<mirn::collab::Document>,
                             mirn::actions::ActionError> {
            auto action = actions::parse_operation<actions::SettingsAction>(args);
            if (!action) {
                return std::unexpected(mirn::actions::ActionError::invalid_arguments(
                    actions::command::settings_action, action.error().message));
            }
            // The parsed action is read as its SetSetting alternative, whose key the refusal
            // names.
            const auto& set = std::get<actions::setting::SetSetting>(*action);
            return std::unexpected(mirn::actions::ActionError::rejected(
                "setting changes through automation are not available in this build: " + set.key));
        });
}

}  // namespace settings
