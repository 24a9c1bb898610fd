#include "panes/users/users_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "panes/users/list_order.hpp"
#include "panes/users/users_controls.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/item_list.hpp"
#include "view_builders/keyboard_landings.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::users {
namespace {

using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::InputKind;
using mirn::ui::controls::TextInput;
using mirn::ui::widget::Row;
using mirn::ui::widget::Spacer;
using mirn::ui::widget::Text;

constexpr double kNameSize = 13.0;
constexpr double kDetailSize = 11.0;
constexpr double kButtonSpacing = 8.0;
constexpr std::uint8_t kToneStrong = 0;
constexpr std::uint8_t kToneQuiet = 2;
constexpr std::size_t kShownKeyBytes = 4;

constexpr std::string_view kFormHint =
    "The password is scrubbed from Settings state before it crosses the authenticated system "
    "boundary. New accounts start as Standard.";
constexpr std::string_view kNoAccounts = "No regular login accounts found on this device.";
constexpr std::string_view kNoIdentities =
    "No signing identity is available. Identity setup runs in your personal session; it never "
    "runs as root.";
constexpr std::string_view kSecretServiceHint =
    "Secret Service is preferred. If the desktop keyring is locked, signing pauses and asks the "
    "session to unlock it; Mirn never silently copies that key into an app.";
constexpr std::string_view kPrivateFileHint =
    "This session is using the compatible private-file fallback for at least one identity. It is "
    "isolated from apps by the signing broker, but is not encrypted at rest. Install and unlock a "
    "freedesktop Secret Service to protect future identities in the desktop keyring.";
constexpr std::string_view kHardwareHint =
    "Hardware-backed means the installed provider actually sealed this identity. The presence of "
    "a TPM alone is never treated as proof.";
constexpr std::string_view kBoundaryHint =
    "A login account may have several identities. The active identity is used only by newly "
    "launched apps; running apps keep their existing author. Workspaces may restrict which "
    "identity can enter, but cannot read another identity's key. Apps receive a short-lived "
    "signing connection for the selected identity\u2014never the private key or identity "
    "directory.";

WidgetBox text_of(std::string text, double size) {
    auto made = std::make_unique<Text>(std::move(text));
    made->with_size(size);
    return made;
}

// A button whose press sets the flag `key`; its id is the flag unless given.
WidgetBox button(const ControlDocument& controls, std::string key, std::string label,
                 std::optional<std::string_view> id = std::nullopt) {
    std::string shown_id = id ? std::string(*id) : key;
    return std::make_unique<Button>(std::move(shown_id), std::move(label),
                                    controls.key(std::move(key)));
}

// A button for a change of the accounts: not offered for an account the running service could
// not find. Without the service every change is still offered, and its press says why it could
// not be made: the page keeps something to press and to hold the keyboard, and a service that
// comes back takes the next press.
WidgetBox change_button(const ControlDocument& controls, std::string key, std::string label,
                        const LocalUser* account = nullptr) {
    auto made = std::make_unique<Button>(key, std::move(label), controls.key(key));
    if (account != nullptr && account->unknown_to_service) made->set_enabled(false);
    return made;
}

WidgetBox row_of(std::vector<WidgetBox> items) {
    auto row = std::make_unique<Row>();
    row->with_spacing(kButtonSpacing);
    for (WidgetBox& item : items) row->push(std::move(item));
    return row;
}

WidgetBox heading(std::string title, std::string_view badge, std::uint8_t tone) {
    std::vector<WidgetBox> items;
    items.push_back(text_of(std::move(title), kNameSize));
    items.push_back(status_badge(badge, tone));
    items.push_back(Spacer::flexible());
    return row_of(std::move(items));
}

WidgetBox user_row(const UsersState& state, const LocalUser& user,
                   const ControlDocument& controls, bool new_message) {
    WidgetList parts;
    parts.push_back(heading(user.full_name, user.administrator ? "Administrator" : "Standard",
                            user.administrator ? kToneStrong : kToneQuiet));
    parts.push_back(text_of(fmt::format("{} \u00b7 UID {}{}", user.username, user.uid,
                                        user.current ? " \u00b7 signed in" : ""),
                            kDetailSize));
    if (!user.current) {
        const std::string& name = user.username;
        std::vector<WidgetBox> buttons;
        buttons.push_back(
            change_button(controls, control_for(control::kRole, name),
                          user.administrator ? "Make standard" : "Make administrator", &user));
        // Only an account whose automatic login was read offers to change it.
        if (!user.automatic_login_unread) {
            buttons.push_back(button(
                controls, control_for(control::kAutologin, name),
                user.automatic_login ? "Disable automatic login" : "Enable automatic login"));
        }
        if (state.pending_user_removal == name) {
            // The way back takes the place of the press that asked: a second click there
            // keeps the account.
            buttons.push_back(
                way_back(button(controls, control_for(control::kKeep, name), "Keep account")));
            buttons.push_back(change_button(controls,
                                            control_for(control::kConfirmRemoveKeep, name),
                                            "Remove, keep files", &user));
            buttons.push_back(change_button(controls,
                                            control_for(control::kConfirmRemove, name),
                                            "Remove account and files", &user));
        } else {
            buttons.push_back(change_button(controls, control_for(control::kRemove, name),
                                            "Remove\u2026", &user));
        }
        buttons.push_back(Spacer::flexible());
        parts.push_back(row_of(std::move(buttons)));
    }
    // What a press of this row came to stands under its buttons, wherever the row is in a long
    // list.
    if (state.message && state.message_place == MessagePlace::accounts &&
        state.message_user == user.username) {
        parts.push_back(answer_text(*state.message, new_message));
    }
    // Every account's row has the same buttons: each says whose.
    return item_block(user.full_name.empty() ? user.username : user.full_name,
                      column_with_spacing(std::move(parts), kBlockSpacing));
}

std::string key_prefix(const IdentityEntry& identity) {
    const std::size_t shown = std::min(identity.public_key.size(), kShownKeyBytes);
    std::string prefix;
    for (const std::string& pair :
         hex_pairs(std::span<const std::uint8_t>(identity.public_key.data(), shown))) {
        prefix += pair;
    }
    return prefix;
}

WidgetBox identity_row(const UsersState& state, const IdentityEntry& identity,
                       const ControlDocument& controls, bool new_message) {
    WidgetList parts;
    const std::string& name = identity.label.empty() ? identity.id : identity.label;
    parts.push_back(heading(name, identity.active ? "Active" : "Available",
                            identity.active ? kToneStrong : kToneQuiet));
    parts.push_back(text_of(fmt::format("{} \u00b7 key {}\u2026 \u00b7 {}-of-{} \u00b7 {}",
                                        identity.id, key_prefix(identity), identity.threshold,
                                        identity.shares, protection_label(identity.protection)),
                            kDetailSize));
    const std::string& id = identity.id;
    std::vector<WidgetBox> buttons;
    if (!identity.active) {
        buttons.push_back(button(controls, control_for(control::kIdentityActivate, id), "Use"));
        if (state.pending_identity_removal == id) {
            buttons.push_back(way_back(
                button(controls, control_for(control::kIdentityKeep, id), "Keep identity")));
            buttons.push_back(button(controls, control_for(control::kIdentityConfirmRemove, id),
                                     "Remove identity"));
        } else {
            buttons.push_back(
                button(controls, control_for(control::kIdentityRemove, id), "Remove\u2026"));
        }
    }
    if (identity.protection == 3) {
        buttons.push_back(
            button(controls, control_for(control::kIdentityProtect, id), "Protect now"));
    }
    if (!buttons.empty()) {
        buttons.push_back(Spacer::flexible());
        parts.push_back(row_of(std::move(buttons)));
    }
    // A removal that landed is said under the row that came up into the removed one's place.
    if (state.message && state.message_done && state.message_place == MessagePlace::identities &&
        state.message_user == identity.id) {
        parts.push_back(answer_text(*state.message, new_message));
    }
    return item_block(name, column_with_spacing(std::move(parts), kBlockSpacing));
}

WidgetBox text_field(const ControlDocument& controls, std::string_view key,
                     std::string placeholder) {
    auto input = std::make_unique<TextInput>();
    input->with_id(std::string(key))
        .with_placeholder(std::move(placeholder))
        .with_kind(InputKind::text)
        .with_on_change_path(controls.key(std::string(key)));
    return input;
}

WidgetBox add_form(const ControlDocument& controls, const mirn::secret::SecretBuffer& password) {
    WidgetList rows;
    rows.push_back(
        labeled_control_row("Full name",
                            first_field(text_field(controls, control::kFullName, "Full name"))));
    rows.push_back(
        labeled_control_row("User name", text_field(controls, control::kUsername, "login-name")));
    auto secret = std::make_unique<TextInput>();
    secret->with_id(std::string(control::kPassword))
        .with_placeholder("At least 10 characters")
        .with_external_buffer(password)
        .with_kind(InputKind::secret);
    rows.push_back(labeled_control_row("Password", std::move(secret)));
    rows.push_back(hint_text(kFormHint));
    std::vector<WidgetBox> buttons;
    buttons.push_back(Spacer::flexible());
    buttons.push_back(
        button(controls, std::string(control::kCancel), "Cancel", control::kCancelButton));
    buttons.push_back(button(controls, std::string(control::kSave), "Create", control::kSaveButton));
    rows.push_back(row_of(std::move(buttons)));
    return card("Add login account", card_column(std::move(rows)));
}

// Every account, each row built as it comes into view: a device of 10,000 accounts opens its
// page as fast as one of ten.
WidgetBox account_rows(const UsersState& state, mirn::collab::Document& document,
                       bool new_message,
                       std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights) {
    auto shown = std::make_shared<const UsersState>(state);
    std::vector<std::string> names;
    names.reserve(state.users.size());
    for (const LocalUser& user : state.users) names.push_back(user.username);
    return item_list({
        .count = state.users.size(),
        .row = [shown, &document, new_message](std::size_t index) {
            return user_row(*shown, shown->users[index], ControlDocument(document), new_message);
        },
        .find = [names = std::move(names)](std::string_view id) {
            return item_of_control(id,
                                   {control::kRole, control::kAutologin, control::kRemove,
                                    control::kKeep, control::kConfirmRemove,
                                    control::kConfirmRemoveKeep},
                                   names);
        },
        .heights = std::move(heights),
        .spacing = kCardRowSpacing,
    });
}

WidgetBox identity_cards_protection(const UsersState& state) {
    WidgetList hints;
    hints.push_back(hint_text(kSecretServiceHint));
    auto any = [&](std::uint8_t protection) {
        return std::ranges::any_of(
            state.identities, [&](const IdentityEntry& e) { return e.protection == protection; });
    };
    if (any(1)) hints.push_back(hint_text(kPrivateFileHint));
    if (any(2)) hints.push_back(hint_text(kHardwareHint));
    return card("Signing protection", card_column(std::move(hints)));
}

}  // namespace

std::string_view protection_label(std::uint8_t protection) {
    switch (protection) {
        case 0:
            return "Secret Service + app-scoped signing broker";
        case 1:
            return "Private session file + app-scoped signing broker";
        case 2:
            return "Hardware-backed + app-scoped signing broker";
        case 3:
            return "Migration required";
        default:
            return "Protection provider unavailable";
    }
}

mirn::toolkit::WidgetBox users_page(const UsersState& state, mirn::collab::Document& document,
                                    const mirn::secret::SecretBuffer& password, bool new_message,
                                    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights) {
    const ControlDocument controls(document);
    WidgetList page;
    // The failure follows the card it answers: nothing above the pressed control moves for it.
    MessagePlace place = state.message_place;
    if (place == MessagePlace::form && !state.form_open) place = MessagePlace::accounts;
    // A change refused because the identity index does not read gives the reason the identity
    // card already says: that line is its answer, said once, where the identities were pressed.
    const bool refused_as_unread = state.message && state.message == state.identities_unread;
    const auto message_after = [&](MessagePlace card_place) {
        if (state.message && place == card_place && !refused_as_unread) {
            page.push_back(card("Could not apply that change",
                                answer_text(*state.message, new_message)));
        }
    };
    message_after(MessagePlace::page);

    WidgetList accounts;
    // The form opens under "Add user", which asked for it, and what came of Create under it:
    // above the page it pushed the button down and stood out of the window.
    if (state.form_open) {
        accounts.push_back(add_form(controls, password));
        if (state.message && place == MessagePlace::form && !refused_as_unread) {
            accounts.push_back(
                card("Could not apply that change", answer_text(*state.message, new_message)));
        }
    }
    if (state.accounts_unread) {
        // A list nobody could read is not shown as no accounts.
        accounts.push_back(hint_text("Login accounts could not be read: " + *state.accounts_unread));
    } else if (state.reading_failure) {
        accounts.push_back(hint_text("Automatic login could not be read: " + *state.reading_failure));
    }
    if (!state.users.empty()) {
        accounts.push_back(account_rows(state, document, new_message, std::move(heights)));
    } else if (!state.accounts_unread && !state.reading_failure) {
        accounts.push_back(hint_text(kNoAccounts));
    }
    // A row's press is answered in its row; the card after the list says what came of a form
    // closed since, or of a row no longer listed; a row's removal, where the row stood.
    const bool in_row = state.message_place == MessagePlace::accounts &&
                        std::ranges::any_of(state.users, [&](const LocalUser& user) {
                            return state.message_user == user.username;
                        });
    const bool at_foot = !in_row && state.message && state.message_done &&
                         place == MessagePlace::accounts;
    if (at_foot) accounts.push_back(answer_text(*state.message, new_message));
    page.push_back(card_with_action(
        "Login accounts", change_button(controls, std::string(control::kAdd), "Add user"),
        card_column(std::move(accounts))));
    if (!in_row && !at_foot) message_after(MessagePlace::accounts);

    WidgetList identities;
    for (const IdentityEntry& identity : state.identities) {
        identities.push_back(identity_row(state, identity, controls, new_message));
    }
    // What a press came to, not why it failed: under the row that took the removed one's place,
    // or at the foot of the list where the last row stood.
    const bool identity_done = state.message && state.message_done &&
                               state.message_place == MessagePlace::identities;
    if (identity_done && std::ranges::none_of(state.identities, [&](const IdentityEntry& e) {
            return state.message_user == e.id;
        })) {
        identities.push_back(answer_text(*state.message, new_message));
    }
    if (state.identities_unread) {
        // As About says it: a folder nobody could read is not shown as no identity.
        identities.push_back(
            answer_text("Your identities could not be read: " + *state.identities_unread,
                        refused_as_unread && new_message));
    } else if (identities.empty()) {
        identities.push_back(hint_text(kNoIdentities));
    }
    page.push_back(card("Your Mirn identities", card_column(std::move(identities))));
    if (!identity_done) message_after(MessagePlace::identities);
    page.push_back(identity_cards_protection(state));
    page.push_back(card("Identity boundary", hint_text(kBoundaryHint)));
    return page_column(std::move(page));
}

}  // namespace settings::panes::users
