#include "panes/external_accounts/accounts_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "panes/external_accounts/account_entries.hpp"
#include "panes/external_accounts/accounts_catalogue.hpp"
#include "panes/external_accounts/accounts_controls.hpp"
#include "panes/external_accounts/accounts_messages.hpp"
#include "sidebar/section.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/keyboard_landings.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::external_accounts {
namespace {

namespace ma = mirn::actions;
namespace op = actions::account;
using ma::OperationKind;
using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::InputKind;
using mirn::ui::controls::TextInput;
using mirn::ui::widget::Row;
using mirn::ui::widget::Spacer;
using mirn::ui::widget::Text;
using settings::accounts::AccountKind;

constexpr double kTitleSize = 13.0;
constexpr double kDetailSize = 11.0;
constexpr double kButtonSpacing = 8.0;
// Fields whose hint or usual content is longer than the other fields': a server address with
// its path, the login name's "Username (defaults to your address)".
constexpr double kWideFieldWidth = 360.0;

constexpr std::string_view kIntro =
    "Connect email, calendars and files once, then use them in compatible apps. Account details "
    "and credentials stay on this device; they are never shared with a workspace or "
    "collaborators.";
constexpr std::string_view kLocalVaultNotice =
    "The desktop Secret Service is unavailable, so this session uses an owner-only local vault "
    "key. Install or unlock a Secret Service for stronger key custody.";
constexpr std::string_view kNoAccounts =
    "You have no accounts yet. Use \u201cAdd\u201d to connect your first account.";
constexpr std::string_view kReadingAccounts = "Reading accounts\u2026";
constexpr std::string_view kAccountsNotRead = "These accounts could not be read.";
constexpr std::string_view kStoreLeftAlone =
    ". The store is left as it is: no account can be added until it reads again.";
constexpr std::string_view kAccountsLeftAlone = ". They stay in the store as they are.";
constexpr std::string_view kFormHint =
    "Required fields, the secure endpoint, and the credential are checked with a bounded "
    "protocol sign-in before anything is saved. Credentials and drafts stay device-local; they "
    "never enter collaboration state or account metadata.";
constexpr std::string_view kReauthHint =
    "This replaces an existing password or app password in the OS account vault. OAuth "
    "authorization remains with the owning application.";
constexpr std::string_view kRemovalHint =
    "{} will be removed from this device. Locally cached copies may be removed by its apps; data "
    "on the provider is not deleted. The encrypted credential and local sync-health record are "
    "removed.";

// Where a page button's action lives: the section's resource or one account's.
struct ActionTarget {
    std::string resource_id;
    std::string resource_label;
};

ActionTarget section_target() {
    return {section_resource_id(Section::ExternalAccounts),
            std::string(section_title(Section::ExternalAccounts))};
}

ActionTarget account_target(const AccountListEntry& entry) {
    return {std::string(kAccountItemPrefix) + entry.id, entry.title};
}

WidgetBox text_of(std::string text, double size) {
    auto made = std::make_unique<Text>(std::move(text));
    made->with_size(size);
    return made;
}

WidgetBox row_of(std::vector<WidgetBox> items) {
    auto row = std::make_unique<Row>();
    row->with_spacing(kButtonSpacing);
    for (WidgetBox& item : items) row->push(std::move(item));
    return row;
}

// A button whose press sets its control flag.
std::unique_ptr<Button> plain_button(const ControlDocument& controls, std::string control_id,
                                     std::string label) {
    auto key = controls.key(control_id);
    return std::make_unique<Button>(std::move(control_id), std::move(label), std::move(key));
}

// A button whose press sets its control flag and runs its account action; a binding that
// cannot be made leaves the plain button.
WidgetBox account_action_button(const ControlDocument& controls, std::string control_id,
                                std::string label, const ActionTarget& target,
                                std::string action_id, OperationKind kind,
                                const actions::AccountOperation& operation,
                                bool destructive = false) {
    auto button = plain_button(controls, std::move(control_id), label);
    if (auto binding = external_account_action_binding(target.resource_id, target.resource_label,
                                                       std::move(action_id), std::move(label),
                                                       kind, operation, destructive)) {
        button->on_action(std::move(*binding));
    }
    return button;
}

std::unique_ptr<TextInput> text_field(const ControlDocument& controls, std::string_view id,
                                      std::string_view key, std::string placeholder) {
    auto input = std::make_unique<TextInput>();
    input->with_id(std::string(id))
        .with_placeholder(std::move(placeholder))
        .with_kind(InputKind::text)
        .with_on_change_path(controls.key(std::string(key)));
    return input;
}

WidgetBox secret_field(std::string_view id, std::string placeholder,
                       const mirn::secret::SecretBuffer& buffer) {
    auto input = std::make_unique<TextInput>();
    input->with_id(std::string(id))
        .with_placeholder(std::move(placeholder))
        .with_external_buffer(buffer)
        .with_kind(InputKind::secret);
    return input;
}

std::string_view server_placeholder(AccountKind kind) {
    switch (kind) {
        case AccountKind::caldav:
            return "https://example.com/.well-known/caldav";
        case AccountKind::webdav:
            return "https://example.com/remote.php/dav/files/you/";
        default:
            return "https://cloud.example.com";
    }
}

// The message under a form: a failure with its prefix, the running check's text alone.
std::string form_line(std::string_view prefix, const std::string& message, bool checking) {
    if (checking) return message;
    return fmt::format("{}{}", prefix, message);
}

WidgetBox account_form(const AccountsState& state, const ControlDocument& controls,
                       const mirn::secret::SecretBuffer& password) {
    const AccountKind kind = *state.form_kind;
    const bool mail = kind == AccountKind::mail;
    WidgetList rows;
    rows.push_back(labeled_control_row(
        "Display name",
        first_field(
            text_field(controls, control::kNameInput, field::kDisplayName, "Display name"))));
    if (mail) {
        rows.push_back(labeled_control_row(
            "Email address",
            text_field(controls, control::kIdentityInput, field::kEmail, "you@example.com")));
        auto login = text_field(controls, control::kUsernameInput, field::kLoginName,
                                "Username (defaults to your address)");
        rows.push_back(
            labeled_row("Login name", fixed_width_box(std::move(login), kWideFieldWidth)));
    } else {
        rows.push_back(labeled_control_row(
            "Username", text_field(controls, control::kIdentityInput, field::kLoginName,
                                   "Username or email")));
        // Wider than the other fields: a server address with its path fits whole. The row
        // reads "Server"; the field itself says that it takes an address.
        auto server = text_field(controls, control::kServerInput, field::kServer,
                                 std::string(server_placeholder(kind)));
        server->set_row_label("Server URL");
        rows.push_back(
            labeled_row("Server", fixed_width_box(std::move(server), kWideFieldWidth)));
    }
    rows.push_back(labeled_control_row(
        "Password or app password", secret_field(control::kPasswordInput, "Password", password)));
    rows.push_back(hint_text(kFormHint));
    std::vector<WidgetBox> buttons;
    buttons.push_back(Spacer::flexible());
    buttons.push_back(account_action_button(controls, std::string(control::kFormSave),
                                            "Save account", section_target(),
                                            std::string(kSaveFormAction), OperationKind::Effect,
                                            op::SubmitForm{}));
    buttons.push_back(account_action_button(controls, std::string(control::kFormCancel), "Cancel",
                                            section_target(), std::string(kCancelFormAction),
                                            OperationKind::Navigation, op::CancelForm{}));
    rows.push_back(row_of(std::move(buttons)));
    // Under the buttons: what came of Save stands by it.
    if (state.form_message) {
        rows.push_back(hint_text(
            form_line("Could not save: ", *state.form_message, state.account_check_pending)));
    }
    const std::string title =
        fmt::format("{} {} account", state.edit_id ? "Edit" : "Add",
                    settings::accounts::account_kind_label(kind));
    return card(title, card_column(std::move(rows)));
}

WidgetBox reauth_form(const AccountsState& state, const ControlDocument& controls,
                      const mirn::secret::SecretBuffer& password) {
    WidgetList rows;
    rows.push_back(value_row("Account", *state.reauth_id));
    rows.push_back(labeled_control_row(
        "Credential", first_field(secret_field(control::kReauthPasswordInput,
                                               "New password or app password", password))));
    rows.push_back(hint_text(kReauthHint));
    std::vector<WidgetBox> buttons;
    buttons.push_back(Spacer::flexible());
    buttons.push_back(account_action_button(
        controls, std::string(control::kReauthSave), "Update credential", section_target(),
        std::string(kSaveReauthenticationAction), OperationKind::Effect,
        op::SubmitReauthentication{}));
    buttons.push_back(account_action_button(
        controls, std::string(control::kReauthCancel), "Cancel", section_target(),
        std::string(kCancelReauthenticationAction), OperationKind::Navigation,
        op::CancelReauthentication{}));
    rows.push_back(row_of(std::move(buttons)));
    if (state.reauth_message) {
        rows.push_back(hint_text(form_line("Could not update credential: ", *state.reauth_message,
                                           state.credential_check_pending)));
    }
    return card("Replace saved password", card_column(std::move(rows)));
}

WidgetBox removal_card(const AccountListEntry& entry, const ControlDocument& controls) {
    constexpr std::string_view kQuestion = "Remove account?";
    const std::string hint = fmt::format(fmt::runtime(kRemovalHint), entry.title);
    WidgetList rows;
    rows.push_back(hint_text(hint));
    std::vector<WidgetBox> buttons;
    buttons.push_back(Spacer::flexible());
    buttons.push_back(
        plain_button(controls, std::string(control::kRemoveConfirm), "Remove from this device"));
    auto cancel = plain_button(controls, std::string(control::kRemoveCancel), "Cancel");
    // The question is what the way back answers: a screen reader says it there, as the way back
    // takes the keyboard from Remove, which stays on the page.
    cancel->with_description(fmt::format("{} {}", kQuestion, hint));
    buttons.push_back(way_back(std::move(cancel)));
    rows.push_back(row_of(std::move(buttons)));
    return item_block(entry.title, card(kQuestion, card_column(std::move(rows))));
}

WidgetBox removal_refusal(const std::string& why) {
    return card("Could not remove the account", hint_text(why));
}

// Whether a row of the page shows the account `id`.
bool shown_in_a_row(const AccountsState& state, const std::optional<std::string>& id) {
    if (!id || state.reading || state.reading_failure) return false;
    const std::optional<AccountListEntry> entry = find_entry(state.lists, *id);
    if (!entry) return false;
    const std::vector<AccountListEntry> shown =
        entries_of_kind(state.lists, entry->kind, kShownAccountsPerKind);
    return std::ranges::any_of(shown, [&](const AccountListEntry& e) { return e.id == *id; });
}

// A form about one account (its edit, its new password): every control in it says the account.
WidgetBox about_account(const AccountsState& state, const std::optional<std::string>& id,
                        WidgetBox form) {
    if (!id) return form;
    const std::optional<AccountListEntry> entry = find_entry(state.lists, *id);
    return item_block(entry ? entry->title : *id, std::move(form));
}

WidgetBox account_row(const AccountsState& state, const AccountListEntry& entry,
                      const ControlDocument& controls, std::int64_t now_unix) {
    const auto* status = state.statuses.get(::mirn::account_store::AccountId(entry.id));
    const Badge badge = account_badge(entry.enabled, status);
    WidgetList parts;
    std::vector<WidgetBox> heading;
    heading.push_back(text_of(entry.title, kTitleSize));
    heading.push_back(
        toned_badge(badge.label, static_cast<mirn::ui::theme::BadgeTone>(badge.tone)));
    heading.push_back(Spacer::flexible());
    parts.push_back(row_of(std::move(heading)));
    parts.push_back(text_of(entry.detail, kDetailSize));
    parts.push_back(text_of(last_sync_line(status, now_unix), kDetailSize));

    const ActionTarget target = account_target(entry);
    const std::string& id = entry.id;
    std::vector<WidgetBox> buttons;
    buttons.push_back(account_action_button(controls, control_for(control::kEdit, id), "Edit",
                                            target, "edit", OperationKind::Navigation,
                                            op::Edit{id}));
    buttons.push_back(account_action_button(controls, control_for(control::kReauth, id),
                                            "Sign in again", target, "reauthenticate",
                                            OperationKind::Navigation, op::Reauthenticate{id}));
    buttons.push_back(account_action_button(
        controls, control_for(control::kTest, id),
        entry.kind == AccountKind::mail ? "Check server" : "Verify sign-in", target, "test",
        OperationKind::Effect, op::Test{id}));
    // Only opens the confirmation: a bound removal would run at the press, before the person
    // confirmed. Automation removes through the item's own "remove" action.
    buttons.push_back(plain_button(controls, control_for(control::kRemove, id), "Remove"));
    buttons.push_back(Spacer::flexible());
    parts.push_back(row_of(std::move(buttons)));
    // Every account's row has the same buttons, over the same sync line: each says whose.
    return item_block(entry.title, column_with_spacing(std::move(parts), kBlockSpacing));
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

// The kind of the account `id` names, for a form about an account no row shows; mail when no
// list holds it (a request for an account the lists do not know yet).
AccountKind reauth_kind(const AccountsState& state, const std::string& id) {
    const std::optional<AccountListEntry> entry = find_entry(state.lists, id);
    return entry ? entry->kind : AccountKind::mail;
}

WidgetBox account_kind_section(const AccountsState& state, AccountKind kind,
                               const ControlDocument& controls,
                               const mirn::secret::SecretBuffer& password,
                               const mirn::secret::SecretBuffer& reauth_password,
                               std::int64_t now_unix) {
    const std::string_view label = settings::accounts::account_kind_label(kind);
    WidgetList rows;
    // A store that did not read at all leaves every kind unknown; otherwise only the kinds of the
    // accounts left out are, where none of that kind is listed.
    const std::string type(settings::accounts::account_type_id(kind).as_str());
    const auto& left_out = state.lists.unreadable_types;
    const bool unread = state.reading_failure ||
                        (state.lists.unreadable && count_of_kind(state.lists, kind) == 0 &&
                         (left_out.empty() || std::ranges::find(left_out, type) != left_out.end()));
    // A form opens where it was asked for, in view at its press: an addition's under the card's
    // "Add account", an account's under its row (or, for an account not shown among the rows,
    // under "Add account" too). Nothing above the button that opened it moves.
    const std::vector<AccountListEntry> shown =
        state.reading || unread ? std::vector<AccountListEntry>()
                                : entries_of_kind(state.lists, kind, kShownAccountsPerKind);
    const auto row_shown = [&](const std::optional<std::string>& id) {
        return id &&
               std::ranges::any_of(shown, [&](const AccountListEntry& e) { return e.id == *id; });
    };
    if (state.form_kind == kind && !row_shown(state.edit_id)) {
        rows.push_back(
            about_account(state, state.edit_id, account_form(state, controls, password)));
    }
    if (state.reauth_id && !row_shown(state.reauth_id) &&
        reauth_kind(state, *state.reauth_id) == kind) {
        rows.push_back(
            about_account(state, state.reauth_id, reauth_form(state, controls, reauth_password)));
    }
    if (state.reading || unread) {
        // Lists nobody read are not shown as empty.
        rows.push_back(hint_text(state.reading ? kReadingAccounts : kAccountsNotRead));
    } else {
        for (const AccountListEntry& entry : shown) {
            rows.push_back(account_row(state, entry, controls, now_unix));
            if (state.form_kind && state.edit_id == entry.id) {
                rows.push_back(
                    about_account(state, state.edit_id, account_form(state, controls, password)));
            }
            if (state.reauth_id == entry.id) {
                rows.push_back(about_account(state, state.reauth_id,
                                             reauth_form(state, controls, reauth_password)));
            }
            // The question stands under the row whose Remove asked it, in view where the person
            // pressed: at the page's top it opened out of the window.
            if (state.pending_removal && state.pending_removal->id == entry.id) {
                rows.push_back(removal_card(entry, controls));
            } else if (state.removal_message && state.removal_failed_id == entry.id) {
                rows.push_back(removal_refusal(*state.removal_message));
            }
        }
        // A store can hold tens of thousands: the rest are counted, and reached by automation
        // or their deep links.
        const std::size_t held = count_of_kind(state.lists, kind);
        if (held > shown.size()) {
            rows.push_back(hint_text(more_rows_text(
                held - shown.size(), fmt::format("{} account", lower_ascii(label)))));
        }
        if (held == 0) {
            rows.push_back(hint_text(fmt::format("No {} accounts yet.", lower_ascii(label))));
        }
    }
    // Nothing is offered that would write over a store that could not be read.
    if (state.reading_failure || state.lists.store_unread) {
        return card(label, card_column(std::move(rows)));
    }
    const std::string kind_id(settings::accounts::account_kind_id(kind));
    return card_with_action(
        label,
        account_action_button(controls, add_control(kind), "Add account", section_target(),
                              "add-" + kind_id, OperationKind::Navigation, op::Add{kind_id}),
        card_column(std::move(rows)));
}

}  // namespace

mirn::toolkit::WidgetBox accounts_page(const AccountsState& state, mirn::collab::Document& document,
                                       const mirn::secret::SecretBuffer& password,
                                       const mirn::secret::SecretBuffer& reauth_password,
                                       std::int64_t now_unix) {
    const ControlDocument controls(document);
    WidgetList page;
    page.push_back(hint_text(kIntro));
    if (state.local_vault_key) page.push_back(hint_text(kLocalVaultNotice));
    const auto& lists = state.lists;
    if (state.reading_failure) {
        page.push_back(card("The accounts could not be read", hint_text(*state.reading_failure)));
    } else if (lists.unreadable) {
        page.push_back(card("The accounts could not be read",
                            hint_text(*lists.unreadable +
                                      std::string(lists.store_unread ? kStoreLeftAlone
                                                                     : kAccountsLeftAlone))));
    } else if (!state.reading && lists.mail.empty() && lists.caldav.empty() &&
               lists.webdav.empty() && lists.nextcloud.empty()) {
        page.push_back(hint_text(kNoAccounts));
    }
    // By its row, where the question stood; here only for an account no row shows.
    if (state.removal_message && !shown_in_a_row(state, state.removal_failed_id)) {
        page.push_back(removal_refusal(*state.removal_message));
    }
    for (const AccountKind kind : settings::accounts::kAllAccountKinds) {
        page.push_back(
            account_kind_section(state, kind, controls, password, reauth_password, now_unix));
    }
    return page_column(std::move(page));
}

}  // namespace settings::panes::external_accounts
