/*
 * Builds what External Accounts offers to automation as action resources. accounts_catalogue fills
 * the section's resource in a fixed order: one add action per entry of kAddActions, then the four
 * form-button actions, then a child item per cached account, capped at kMaxAccountItems. Every
 * action is made through actions::operation_spec, whose result may be empty.
 * external_account_action_binding builds a throwaway one-action resource of the account item kind,
 * so that a page button can bind to that action.
 */
#include "panes/external_accounts/accounts_catalogue.hpp"

#include <algorithm>
#include <utility>

#include "accounts/account_kind.hpp"
#include "resources/operation_specs.hpp"

namespace settings::panes::external_accounts {
namespace {

namespace ma = mirn::actions;
namespace op = actions::account;
using ma::OperationKind;

// The kind text serves twice: as the action id's suffix ("mail" gives "add-mail") and as the
// payload of op::Add.
struct AddAction {
    std::string_view kind;
    std::string_view label;
};

constexpr std::array<AddAction, 4> kAddActions = {{
    {"mail", "Add email account"},
    {"caldav", "Add calendar account"},
    {"webdav", "Add WebDAV account"},
    {"nextcloud", "Add Nextcloud account"},
}};

// Copies the views into owned strings for operation_spec; the spec it answers may be empty, which
// is why the callers test it before using it.
auto account_action(std::string_view id, std::string_view label, OperationKind kind,
                    const actions::AccountOperation& operation) {
    return actions::operation_spec(std::string(id), std::string(label), kind, operation);
}

}  // namespace

ma::Resource account_item(const ::mirn::account_store::Account& account) {
    const std::string& id = account.id.as_str();
    // An account with an empty display name is labelled by its id.
    std::string label = account.display_name.empty() ? id : account.display_name;
    // Only the email type gets the reachability label on its test action; every other type reads
    // "Verify sign-in".
    const bool mail = account.type_id.as_str() == settings::accounts::type_id::kEmail;
    auto remove = account_action("remove", "Remove from this device", OperationKind::Effect,
                                 op::Remove{id});
    // Only a spec that was actually built can be marked destructive.
    if (remove) remove = std::move(*remove).destructive();
    // The item's id is the prefix followed by the account id: account "work" gives
    // "settings.account:work".
    return ma::Resource(std::string(kAccountItemPrefix) + id, std::string(kAccountItemKind),
                        std::move(label))
        .with_action(
            account_action("open", "Open account", OperationKind::Navigation, op::Open{id}))
        .with_action(account_action("edit", "Edit account details", OperationKind::Navigation,
                                    op::Edit{id}))
        .with_action(account_action("reauthenticate", "Sign in again", OperationKind::Navigation,
                                    op::Reauthenticate{id}))
        .with_action(account_action("test", mail ? "Check server reachability" : "Verify sign-in",
                                    OperationKind::Effect, op::Test{id}))
        .with_action(std::move(remove));
}

void accounts_catalogue(ma::Resource& resource, const actions::CatalogueInputs& inputs) {
    for (const AddAction& add : kAddActions) {
        resource = std::move(resource).with_action(
            account_action(std::string("add-") + std::string(add.kind), add.label,
                           OperationKind::Navigation, op::Add{std::string(add.kind)}));
    }
    // The form buttons are bound to these, so a press from automation has an action to reach.
    resource = std::move(resource)
                   .with_action(account_action(kSaveFormAction, "Save account",
                                               OperationKind::Effect, op::SubmitForm{}))
                   .with_action(account_action(kCancelFormAction, "Cancel",
                                               OperationKind::Navigation, op::CancelForm{}))
                   .with_action(account_action(kSaveReauthenticationAction, "Update credential",
                                               OperationKind::Effect, op::SubmitReauthentication{}))
                   .with_action(account_action(kCancelReauthenticationAction, "Cancel",
                                               OperationKind::Navigation,
                                               op::CancelReauthentication{}));
    // Only the first kMaxAccountItems accounts of the cached list get items: with 300 accounts,
    // items exist for the first 256 only.
    const auto accounts = inputs.accounts.first(std::min(inputs.accounts.size(), kMaxAccountItems));
    for (const ::mirn::account_store::Account& account : accounts) {
        resource = std::move(resource).with_child(account_item(account));
    }
}

std::optional<ma::ActionBinding<ma::Unit>> external_account_action_binding(
    std::string resource_id, std::string resource_label, std::string action_id,
    std::string action_label, OperationKind kind, const actions::AccountOperation& operation,
    bool destructive) {
    // action_id is copied rather than moved, because unit_for needs it again below to find the
    // action.
    auto spec = actions::operation_spec(action_id, std::move(action_label), kind, operation);
    // An action that cannot be built gives no binding, rather than a binding to nothing.
    if (!spec) return std::nullopt;
    if (destructive) spec = std::move(*spec).destructive();
    const ma::Resource resource =
        ma::Resource(std::move(resource_id), std::string(kAccountItemKind),
                     std::move(resource_label))
            .with_action(std::move(*spec));
    return ma::ActionBinding<ma::Unit>::unit_for(resource, action_id);
}

}  // namespace settings::panes::external_accounts
