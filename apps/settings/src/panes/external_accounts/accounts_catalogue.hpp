#pragma once

// What External Accounts offers to automation: the four add actions after "open", the form
// buttons' four actions, and one item
// per cached account with open, edit, sign-in, test and remove, all carried by
// "settings.account-operation" to the application. Also the binding that ties a page button to
// one such action. No widgets here.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "account_store/account.hpp"
#include "actions/action_binding.hpp"
#include "actions/operation_kind.hpp"
#include "actions/resource.hpp"
#include "payloads/connection_operations.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::external_accounts {

inline constexpr std::string_view kSectionKind = "settings.accounts";
inline constexpr std::string_view kAccountItemPrefix = "settings.account:";
inline constexpr std::string_view kAccountItemKind = "settings.external-account";
inline constexpr std::size_t kMaxAccountItems = 256;

// The form buttons' actions on the section's resource. They are offered whether or not a form
// is open: with none open, a request changes nothing.
inline constexpr std::string_view kSaveFormAction = "save-form";
inline constexpr std::string_view kCancelFormAction = "cancel-form";
inline constexpr std::string_view kSaveReauthenticationAction = "save-reauthentication";
inline constexpr std::string_view kCancelReauthenticationAction = "cancel-reauthentication";

// The item of one stored account with its five actions.
mirn::actions::Resource account_item(const ::mirn::account_store::Account& account);

// The section's catalogue for the pane table: the add actions and the items of the
// application's cached account list.
void accounts_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);

// A button's binding to `action_id` on a one-action resource `resource_id` of the account item
// kind; none when the action cannot be built.
std::optional<mirn::actions::ActionBinding<mirn::actions::Unit>> external_account_action_binding(
    std::string resource_id, std::string resource_label, std::string action_id,
    std::string action_label, mirn::actions::OperationKind kind,
    const actions::AccountOperation& operation, bool destructive);

}  // namespace settings::panes::external_accounts
