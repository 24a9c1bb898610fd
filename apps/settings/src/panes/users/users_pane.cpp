#include "panes/users/users_pane.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "device_fleet/fleet_check.hpp"
#include "log/log.hpp"
#include "os_actions/service_away.hpp"
#include "os_actions/users/users.hpp"
#include "panes/kit/service_refusal.hpp"
#include "panes/users/user_listing.hpp"
#include "panes/users/users_controls.hpp"
#include "panes/users/users_messages.hpp"
#include "panes/users/users_view.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/doc_flag.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::users {
namespace {

namespace op = actions::user;
using mirn::collab::ObjId;
using mirn::ui::controls::ControlDocument;

std::string trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

const std::string& username_of(const actions::UserOperation& operation) {
    return std::visit([](const auto& o) -> const std::string& { return o.username; }, operation);
}

constexpr std::string_view kAccountsService = "org.freedesktop.Accounts";

ReadingParts accounts_announcement(const mirn::os_actions::ServiceSignal& signal) {
    if (standard_changes(signal) != 0) return kWholeReading;
    const bool accounts = signal.interface == "org.freedesktop.Accounts" &&
                          (signal.member == "UserAdded" || signal.member == "UserDeleted");
    const bool account = signal.interface == "org.freedesktop.Accounts.User" &&
                         signal.member == "Changed";
    return accounts || account ? kWholeReading : 0;
}

}  // namespace

UsersPane::UsersPane(Options options)
    : options_(std::move(options)),
      accounts_service_({std::string(kAccountsService)}, accounts_announcement) {
    state_.identity_dir = options_.identity_dir();
    if (state_.identity_dir) {
        identity_store_.emplace(*state_.identity_dir);
        list_identities(*state_.identity_dir);
    } else {
        state_.identities_unread = std::string(mirn::device_fleet::kIdentityFolderUnknown);
    }
    // The files are listed at once; the automatic-login marks follow from the worker.
    if (auto listed = read_local_user_list()) {
        state_.users = std::move(*listed);
    } else {
        state_.accounts_unread = std::move(listed.error());
    }
    read_accounts();
    follow_stored();
}

void UsersPane::follow_stored() {
    if (state_.identity_dir) {
        follow_files({mirn::identities::unix::index_path(*state_.identity_dir)},
                     [dir = *state_.identity_dir] { return listed_identities(dir); },
                     [this](std::expected<std::vector<IdentityEntry>, std::string> listed) {
                         const auto before = std::pair(state_.identities, state_.identities_unread);
                         show_identities(std::move(listed));
                         if (std::pair(state_.identities, state_.identities_unread) != before) {
                             state_changed();
                         }
                     });
    }
    // The accounts are read on the pane's account worker, with the service's marks.
    follow_files(mirn::os_actions::users::account_files(), [] { return true; },
                 [this](bool) { read_accounts(); });
}

void UsersPane::sync_state(mirn::toolkit::SyncContext&) {
    if (auto secured = protect_job_.poll()) finish_user_change(*secured);
    while (auto work = account_jobs_.poll()) take_account_work(std::move(*work));
    // Announcements heard while a reading or change runs wait for it: one reading follows.
    if (!account_jobs_.busy() && accounts_service_.take() != 0) read_accounts();
    inbox_.collect();
    if (accounts_read_) take_request();
    if (take_flag(control::kAdd)) open_form();
    if (take_flag(control::kCancel)) {
        // Back to the button that opened the form, which stands above it.
        hand_keyboard_to(std::string(control::kAdd));
        close_form();
    }
    if (take_flag(control::kSave)) {
        state_.message_place = MessagePlace::form;
        create_account();
    }
    if (accounts_read_) user_controls();
    identity_controls();
    set_waiting(protect_job_.is_active() || account_jobs_.busy());
}

mirn::toolkit::WidgetBox UsersPane::view() const {
    const bool new_message = state_.message && state_.message != shown_message_;
    shown_message_ = state_.message;
    return users_page(state_, document(), password_, new_message, account_heights_);
}

void UsersPane::take_request() {
    auto request = inbox_.next();
    if (!request) return;
    // Only the operation the executor shows running may act; the request is taken either way.
    state_.message_place = MessagePlace::page;
    if (!inbox_.running(request->key)) {
        state_.message = std::string(msg::kStale);
        state_.message_done = false;
        state_changed();
        return;
    }
    apply(request->operation, request->key);
}

void UsersPane::apply(const actions::UserOperation& operation, const std::string& key) {
    const std::string& name = username_of(operation);
    const auto found = std::ranges::find_if(
        state_.users, [&](const LocalUser& u) { return u.username == name && !u.current; });
    if (found == state_.users.end()) {
        finish_user_change(std::unexpected(std::string(msg::kUserGone)), key);
        return;
    }
    const LocalUser user = *found;
    std::visit(
        [&]<class Op>(const Op& o) {
            if constexpr (std::is_same_v<Op, op::SetAdmin>) {
                if (o.admin == user.administrator) return finish_user_change({}, key);
                change_accounts([name = user.username, admin = o.admin](UserAccountBackend& b) {
                    return b.set_role(name, admin);
                }, key);
            } else if constexpr (std::is_same_v<Op, op::SetAutologin>) {
                // Unread, the account's mark is no answer: the service is asked either way.
                if (!user.automatic_login_unread && o.enabled == user.automatic_login) {
                    return finish_user_change({}, key);
                }
                change_accounts([name = user.username, on = o.enabled](UserAccountBackend& b) {
                    return b.set_automatic_login(name, on);
                }, key);
            } else {
                change_accounts([user, files = o.remove_files](UserAccountBackend& b) {
                    return b.delete_user(user, files);
                }, key);
            }
        },
        operation);
}

void UsersPane::change_accounts(AccountChange change, std::optional<std::string> key,
                                bool creates) {
    const bool posted = account_jobs_.post(
        [backend = options_.backend, change = std::move(change), key,
         creates](std::stop_token) mutable {
            Answer answer = change(*backend);
            std::string version = user_listing().source_version();
            LocalUsersReading reading = read_local_users();
            user_listing().remember(reading.users, std::move(version));
            return AccountWork{std::move(answer),
                               key,
                               creates,
                               std::move(reading.users),
                               std::move(reading.failure),
                               std::move(reading.list_failure)};
        },
        [key, creates](const JobFailure& failure) {
            return AccountWork{std::unexpected(failure.text), key, creates, list_local_users(),
                               failure.text, std::nullopt};
        });
    if (!posted) {
        take_account_work(AccountWork{std::unexpected(std::string(msg::kWindowClosing)), key,
                                      creates, state_.users, state_.reading_failure,
                                      state_.accounts_unread});
    }
}

void UsersPane::read_accounts() {
    const bool posted = account_jobs_.post(
        [](std::stop_token) {
            std::string version = user_listing().source_version();
            LocalUsersReading reading = read_local_users();
            user_listing().remember(reading.users, std::move(version));
            return AccountWork{std::nullopt,
                               std::nullopt,
                               false,
                               std::move(reading.users),
                               std::move(reading.failure),
                               std::move(reading.list_failure)};
        },
        [](const JobFailure& failure) {
            return AccountWork{std::nullopt, std::nullopt, false, list_local_users(),
                               failure.text, std::nullopt};
        });
    // Nothing will run any more: what the files list is all there is to act on.
    if (!posted) accounts_read_ = true;
}

void UsersPane::take_account_work(AccountWork work) {
    accounts_read_ = true;
    const std::vector<LocalUser> before = std::exchange(state_.users, std::move(work.users));
    state_.accounts_unread = std::move(work.list_failure);
    state_.reading_failure = std::move(work.reading_failure);
    // A refusal that said the service was away stops being true once a reading finds it.
    if (!state_.reading_failure || !mirn::os_actions::says_service_away(*state_.reading_failure)) {
        (void)drop_when_service_answers(state_.message);
    }
    if (!work.answer) {
        state_changed();
        return;
    }
    if (work.creates && *work.answer) {
        state_.form_open = false;
        clear_user_form();
        password_.clear();
    }
    finish_user_change(*work.answer, work.key, /*accounts_read=*/true);
    if (*work.answer) say_removal(before);
}

namespace {

// The first row listed after `was` in `before` that `now` still lists, as `now` lists it: the
// row that moves up into the place of one removed. Null when none does (or `was` is no row).
template <class Row, class Key>
const Row* next_still_listed(const std::vector<Row>& before,
                             typename std::vector<Row>::const_iterator was,
                             const std::vector<Row>& now, Key Row::*key) {
    if (was == before.end()) return nullptr;
    for (auto next = std::next(was); next != before.end(); ++next) {
        const auto listed = std::ranges::find(now, (*next).*key, key);
        if (listed != now.end()) return &*listed;
    }
    return nullptr;
}

}  // namespace

void UsersPane::say_removal(const std::vector<LocalUser>& before) {
    if (state_.message_place != MessagePlace::accounts || !state_.message_user) return;
    const auto listed = [this](const std::string& name) {
        return std::ranges::find(state_.users, name, &LocalUser::username);
    };
    const auto was = std::ranges::find(before, *state_.message_user, &LocalUser::username);
    if (was == before.end() || listed(was->username) != state_.users.end()) return;
    state_.message =
        fmt::format("{} was removed.", was->full_name.empty() ? was->username : was->full_name);
    state_.message_done = true;
    // The row after it moves up into its place: the words stand under it, and the keyboard goes
    // to its "Remove…", as it would to the next like control of the list.
    if (const LocalUser* next = next_still_listed(before, was, state_.users, &LocalUser::username)) {
        state_.message_user = next->username;
        if (!next->current) hand_keyboard_if_lost_to(control_for(control::kRemove, next->username));
    }
}

void UsersPane::open_form() {
    state_.form_open = true;
    // The form opens under the button with the keyboard in its first field.
    hand_keyboard_to(std::string(control::kFullName));
    for (std::string_view key : {control::kFullName, control::kUsername}) {
        if (auto made = ensure_text_object(document(), ObjId::root(), key); !made) {
            mirn::log::warn("control entry is not a text",
                            {{mirn::log::field::kOp, "users_form"},
                             {mirn::log::field::kSubject, key},
                             {mirn::log::field::kError, made.error()}});
        }
    }
    state_changed();
}

void UsersPane::close_form() {
    state_.form_open = false;
    clear_user_form();
    password_.clear();
    state_changed();
}

void UsersPane::create_account() {
    const std::string full_name =
        doc_text(document(), ObjId::root(), control::kFullName).value_or(std::string());
    const std::string username =
        doc_text(document(), ObjId::root(), control::kUsername).value_or(std::string());
    // The form keeps what was typed until the account is made: a refusal is mended in place.
    mirn::secret::SecretString password = password_.get();
    // The password goes with the change and nowhere else; it is wiped once the call is made.
    change_accounts(
        [username = trimmed(username), full_name = trimmed(full_name),
         password = std::move(password)](UserAccountBackend& backend) mutable {
            Answer answer = backend.create_user(username, full_name, password);
            password.clear();
            return answer;
        },
        std::nullopt, /*creates=*/true);
}

void UsersPane::user_controls() {
    // A copy: a change reloads the list while it is walked.
    const std::vector<LocalUser> users = state_.users;
    // What a press in the list comes to is said in the row of the account pressed.
    for (const LocalUser& user : users) {
        const std::string& name = user.username;
        const auto pressed = [&](std::string_view prefix) {
            if (!take_flag(control_for(prefix, name))) return false;
            state_.message_place = MessagePlace::accounts;
            state_.message_user = name;
            return true;
        };
        if (pressed(control::kRole)) {
            change_accounts([name, admin = !user.administrator](UserAccountBackend& b) {
                return b.set_role(name, admin);
            });
        }
        if (pressed(control::kAutologin) && !user.automatic_login_unread) {
            change_accounts([name, on = !user.automatic_login](UserAccountBackend& b) {
                return b.set_automatic_login(name, on);
            });
        }
        if (pressed(control::kRemove)) {
            state_.pending_user_removal = name;
            state_changed();
        }
        if (take_flag(control_for(control::kKeep, name)) && state_.pending_user_removal == name) {
            state_.pending_user_removal.reset();
            state_changed();
        }
        // The question goes at once with either answer to it, and the pressed button with it:
        // the keyboard goes back to the account's "Remove…", where the person asked, which
        // stands again for as long as the account does (its removal refused).
        const bool remove_files = pressed(control::kConfirmRemove);
        const bool keep_files = pressed(control::kConfirmRemoveKeep);
        if (remove_files || keep_files) {
            state_.pending_user_removal.reset();
            hand_keyboard_if_lost_to(control_for(control::kRemove, name));
            change_accounts([user, remove_files](UserAccountBackend& b) {
                return b.delete_user(user, remove_files);
            });
        }
    }
}

void UsersPane::identity_controls() {
    const std::vector<IdentityEntry> identities = state_.identities;
    auto with_store = [&](Answer (IdentityStore::*change)(const std::string&) const,
                          const std::string& id) -> Answer {
        if (!identity_store_) return std::unexpected(std::string(msg::kNoIdentityStore));
        return ((*identity_store_).*change)(id);
    };
    const auto pressed = [this](const std::string& key) {
        if (!this->take_flag(key)) return false;
        state_.message_place = MessagePlace::identities;
        return true;
    };
    for (const IdentityEntry& identity : identities) {
        const std::string& id = identity.id;
        if (pressed(control_for(control::kIdentityActivate, id))) {
            finish_user_change(with_store(&IdentityStore::set_active_identity, id));
        }
        if (pressed(control_for(control::kIdentityRemove, id))) {
            state_.pending_identity_removal = id;
            state_changed();
        }
        if (take_flag(control_for(control::kIdentityKeep, id)) &&
            state_.pending_identity_removal == id) {
            state_.pending_identity_removal.reset();
            state_changed();
        }
        // As for an account: the question goes, and the keyboard back to the identity's
        // "Remove…", which stands again when the removal is refused.
        if (pressed(control_for(control::kIdentityConfirmRemove, id))) {
            state_.pending_identity_removal.reset();
            hand_keyboard_if_lost_to(control_for(control::kIdentityRemove, id));
            const Answer removed = with_store(&IdentityStore::remove_identity, id);
            finish_user_change(removed);
            if (removed) say_identity_removal(identities, identity);
        }
        if (pressed(control_for(control::kIdentityProtect, id))) protect_identity(id);
    }
}

void UsersPane::say_identity_removal(const std::vector<IdentityEntry>& before,
                                     const IdentityEntry& gone) {
    state_.message = fmt::format("{} was removed.", gone.label.empty() ? gone.id : gone.label);
    state_.message_done = true;
    state_.message_user.reset();
    // The row after it moves up into its place: the words stand under it, and the keyboard goes
    // to its "Remove…", the next like control of the list.
    const auto was = std::ranges::find(before, gone.id, &IdentityEntry::id);
    if (const IdentityEntry* next =
            next_still_listed(before, was, state_.identities, &IdentityEntry::id)) {
        state_.message_user = next->id;
        if (!next->active) hand_keyboard_if_lost_to(control_for(control::kIdentityRemove, next->id));
    }
}

void UsersPane::protect_identity(const std::string& id) {
    if (!identity_store_) {
        finish_user_change(std::unexpected(std::string(msg::kNoIdentityStore)));
        return;
    }
    // A second press while one runs changes nothing: the first one's answer is still to come.
    if (protect_job_.is_active()) return;
    const bool started = protect_job_.spawn(
        [store = *identity_store_, id](JobTicket<Answer> ticket, std::stop_token) {
            std::move(ticket).publish(store.secure_identity(id));
        });
    if (!started) finish_user_change(identity_store_->secure_identity(id));
}

void UsersPane::finish_user_change(const Answer& answer, const std::optional<std::string>& key,
                                   bool accounts_read) {
    if (key) {
        inbox_.answer(*key, answer ? DeviceLocalOutcome::success(msg::kUpdated)
                                   : DeviceLocalOutcome::failure(answer.error()));
    }
    if (answer) {
        state_.message.reset();
    } else {
        state_.message = answer.error();
        state_.message_done = false;
    }
    if (!accounts_read) read_accounts();
    reload_identities();
    state_changed();
}

void UsersPane::reload_identities() {
    // The store stays bound to the folder it was made for; only the list follows the folder.
    if (auto dir = options_.identity_dir()) {
        state_.identity_dir = dir;
        list_identities(*dir);
    }
}

void UsersPane::list_identities(const std::filesystem::path& dir) {
    show_identities(listed_identities(dir));
}

void UsersPane::show_identities(std::expected<std::vector<IdentityEntry>, std::string> listed) {
    if (listed) {
        state_.identities = std::move(*listed);
        // A change refused because the index did not read is answered by the line that said so,
        // and goes with it.
        if (state_.identities_unread && state_.message == state_.identities_unread) {
            state_.message.reset();
        }
        state_.identities_unread.reset();
    } else {
        // An index that does not read lists nothing to press: every change would only be
        // refused, and the page says why instead of that there is no identity.
        state_.identities.clear();
        state_.identities_unread = std::move(listed).error();
    }
    if (state_.pending_identity_removal &&
        std::ranges::none_of(state_.identities, [&](const IdentityEntry& identity) {
            return identity.id == *state_.pending_identity_removal;
        })) {
        state_.pending_identity_removal.reset();
    }
}

bool UsersPane::take_flag(std::string_view key) {
    return doc_take_flag(document(), ObjId::root(), key);
}

void UsersPane::clear_user_form() {
    const ControlDocument controls(document());
    for (std::string_view key : {control::kFullName, control::kUsername}) {
        if (doc_text(document(), ObjId::root(), key).value_or(std::string()).empty()) continue;
        (void)controls.key(std::string(key)).write_text("");
    }
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    auto pane = std::make_unique<UsersPane>();
    pane->with_operation_cells(inputs);
    return pane;
}

}  // namespace settings::panes::users
