#include "panes/external_accounts/accounts_pane.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "account_probe/account_check.hpp"
#include "account_probe/login_text.hpp"
#include "account_store/paths.hpp"
#include "accounts/account_files.hpp"
#include "accounts/account_lists.hpp"
#include "accounts/remove_account.hpp"
#include "panes/external_accounts/account_entries.hpp"
#include "panes/external_accounts/account_save.hpp"
#include "panes/external_accounts/accounts_controls.hpp"
#include "panes/external_accounts/accounts_messages.hpp"
#include "panes/external_accounts/accounts_view.hpp"
#include "panes/external_accounts/form_check.hpp"
#include "panes/kit/answer_place.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/doc_flag.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::external_accounts {
namespace {

using mirn::collab::ObjId;
using mirn::ui::controls::ControlDocument;
using settings::accounts::AccountKind;
using Tag = AccountRequest::Tag;

std::int64_t system_unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::max<std::int64_t>(0,
                                  std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

bool blank(const mirn::secret::SecretString& secret) {
    return account_probe::trim_white_space(secret.view()).empty();
}

using Saved = std::expected<void, std::string>;

// A save's worker that ended without an answer answers `stopped`.
void answer_stopped_with(JobSlot<Saved>& job, std::string_view stopped) {
    job.on_failure(
        [stopped](const JobFailure&) { return Saved(std::unexpected(std::string(stopped))); });
}

// Runs `work` (answering Saved) on the job's worker; false when no worker took it.
template <class Work>
bool save_on_worker(JobSlot<Saved>& job, Work work) {
    return job.spawn([work = std::move(work)](JobTicket<Saved> ticket, std::stop_token) mutable {
        std::move(ticket).publish(work());
    });
}

}  // namespace

ExternalAccountsPane::ExternalAccountsPane(Options options)
    : options_(std::move(options)),
      requests_(mirn::toolkit::LocalState<AccountRequest>::create(AccountRequest{})) {
    if (!options_.now_unix) options_.now_unix = system_unix_now;
    reading_job_.on_failure([](const JobFailure& failure) {
        return std::expected<AccountsReading, std::string>(std::unexpected(failure.text));
    });
    // A vault that could not be asked says nothing of the credentials: none are offered.
    vault_job_.on_failure([](const JobFailure&) { return VaultFacts{}; });
    form_check_job_.on_failure([](const JobFailure&) {
        return std::expected<account_probe::CheckReceiver, std::string>(
            std::unexpected(std::string(msg::kAccountCheckStopped)));
    });
    answer_stopped_with(account_save_job_, msg::kSaveStopped);
    answer_stopped_with(credential_save_job_, msg::kCredentialSaveStopped);
    answer_stopped_with(removal_job_, msg::kRemovalStopped);
    if (const auto folder = settings::accounts::AccountsFolder::resolve(options_.dir)) {
        // The store is read on the pane's own reading job.
        follow_files(
            {folder->path() / ::mirn::account_store::kAccountStoreFileName}, [] { return true; },
            [this](bool) { reload_accounts(); });
    }
    reload_accounts();
}

bool ExternalAccountsPane::holds_unsaved_change() const { return state_.reading; }

ExternalAccountsPane& ExternalAccountsPane::with_operation_requests(
    mirn::toolkit::LocalState<AccountRequest> cell) {
    requests_ = std::move(cell);
    return *this;
}

ExternalAccountsPane& ExternalAccountsPane::with_account_prober(
    std::shared_ptr<const account_probe::AccountProber> prober) {
    if (prober) prober_ = std::move(prober);
    return *this;
}

std::shared_ptr<const account_probe::AccountProber> ExternalAccountsPane::prober() {
    // Made on first use: the default prober reads the system's trusted roots.
    if (!prober_) prober_ = std::make_shared<const account_probe::DefaultAccountProber>();
    return prober_;
}

void ExternalAccountsPane::sync_state(mirn::toolkit::SyncContext&) {
    poll_reading();
    poll_vault();
    take_request();
    add_controls();
    edit_controls();
    cancel_form();
    submit_form();
    poll_form_check();
    poll_account_check();
    poll_account_save();
    reauth_controls();
    cancel_reauth();
    submit_reauth();
    poll_credential_check();
    poll_credential_save();
    removal_controls();
    poll_removal();
    state_.account_check_pending = starting_check_ || account_check_ || saving_account_;
    state_.credential_check_pending = credential_check_ || saving_credential_;
    set_waiting(state_.account_check_pending || state_.credential_check_pending ||
                removing_.has_value() || state_.reading || reading_vault_);
}

mirn::toolkit::WidgetBox ExternalAccountsPane::view() const {
    return accounts_page(state_, document(), password_, reauth_password_, options_.now_unix());
}

void ExternalAccountsPane::take_request() {
    // A request names accounts of the list: while a large store is still read on the worker it
    // waits in its cell, rather than finding no account and being lost.
    if (state_.reading) return;
    AccountRequest request = requests_.get();
    if (request.tag == Tag::None) return;
    requests_.publish(AccountRequest{});
    switch (request.tag) {
        case Tag::Add:
            if (auto kind = settings::accounts::account_kind_from_byte(request.account_kind)) {
                open_add_form(*kind);
            }
            break;
        case Tag::Open:
            open_edit_form(request.account_id);
            break;
        case Tag::Reauthenticate:
            open_reauth_form(request.account_id);
            break;
        case Tag::SubmitForm:
            submit_form_ = true;
            break;
        case Tag::CancelForm:
            cancel_form_ = true;
            break;
        case Tag::SubmitReauthentication:
            submit_reauth_ = true;
            break;
        case Tag::CancelReauthentication:
            cancel_reauth_ = true;
            break;
        case Tag::None:
            break;
    }
}

void ExternalAccountsPane::add_controls() {
    for (const AccountKind kind : settings::accounts::kAllAccountKinds) {
        // A press while a form is open is taken and ignored.
        if (take_flag(add_control(kind)) && !state_.form_kind) open_add_form(kind);
    }
}

void ExternalAccountsPane::edit_controls() {
    for (const AccountListEntry& entry : shown_entries(state_.lists)) {
        if (take_flag(control_for(control::kEdit, entry.id))) {
            open_edit_form(entry.id);
            return;
        }
    }
}

void ExternalAccountsPane::cancel_form() {
    const bool flagged = take_flag(control::kFormCancel);
    if (!std::exchange(cancel_form_, false) && !flagged) return;
    if (!state_.form_kind) return;
    // Cancel pressed on the page goes with its form: the keyboard goes back to the button that
    // opened it, not to whatever came into the form's place (another kind's "Add account").
    if (flagged) {
        hand_keyboard_to(state_.edit_id ? control_for(control::kEdit, *state_.edit_id)
                                        : add_control(*state_.form_kind));
    }
    close_form();
}

void ExternalAccountsPane::submit_form() {
    const bool flagged = take_flag(control::kFormSave);
    if (!std::exchange(submit_form_, false) && !flagged) return;
    // A second Save while the check runs starts nothing: the first one's answer is still to come.
    if (!state_.form_kind || starting_check_ || account_check_ || saving_account_) return;
    DraftInputs inputs;
    inputs.kind = *state_.form_kind;
    inputs.edit_id = state_.edit_id;
    inputs.display_name = field_text(field::kDisplayName);
    inputs.identity =
        field_text(inputs.kind == AccountKind::mail ? field::kEmail : field::kLoginName);
    inputs.login_name = field_text(field::kLoginName);
    inputs.server_url = field_text(field::kServer);
    inputs.password = password_.get();
    // What the form lacks is said at once: only a credential left to the vault is read on the
    // check's worker.
    std::optional<std::string> refusal;
    if (!inputs.edit_id) refusal = settings::accounts::unreadable_store_refusal(options_.dir);
    auto account = refusal ? std::expected<::mirn::account_store::Account, std::string>(
                                 std::unexpected(std::move(*refusal)))
                           : draft_account(options_.dir, inputs);
    state_changed();
    if (!account) {
        state_.form_message = std::move(account).error();
        return;
    }
    inputs.preset_id = account->id.as_str();
    const bool typed = !blank(inputs.password);
    check_deadline_ = options_.clock() + kCheckDeadline;
    starting_check_ = form_check_job_.spawn(
        [dir = options_.dir, inputs, prober = prober()](
            JobTicket<std::expected<account_probe::CheckReceiver, std::string>> ticket,
            std::stop_token) { std::move(ticket).publish(start_form_check(dir, inputs, prober)); });
    if (!starting_check_) {
        state_.form_message = std::string(msg::kAccountCheckStopped);
        return;
    }
    pending_save_.emplace(PendingAccountSave{std::move(inputs), typed});
    state_.form_message = std::string(msg::kCheckingAccount);
}

void ExternalAccountsPane::poll_form_check() {
    auto started = form_check_job_.poll();
    if (!started) return;
    starting_check_ = false;
    // The form was closed or replaced meanwhile: the check's answer is never read.
    if (!pending_save_) return;
    state_changed();
    if (!*started) {
        pending_save_.reset();
        state_.form_message = std::move(*started).error();
        return;
    }
    account_check_.emplace(PendingCheck{std::move(**started), check_deadline_});
}

void ExternalAccountsPane::poll_account_check() {
    if (!account_check_) return;
    auto outcome = poll_check(*account_check_, msg::kAccountCheckStopped, options_.clock());
    if (!outcome) return;
    account_check_.reset();
    state_changed();
    if (!*outcome) {
        pending_save_.reset();
        state_.form_message = std::move(*outcome).error();
        return;
    }
    if (!pending_save_) {
        state_.form_message = std::string(msg::kNoPendingDraft);
        return;
    }
    PendingAccountSave saved = std::move(*pending_save_);
    pending_save_.reset();
    saving_account_ = save_on_worker(
        account_save_job_,
        [dir = options_.dir, inputs = std::move(saved.inputs), typed = saved.credential_typed] {
            return save_checked_account(dir, inputs, typed);
        });
    if (!saving_account_) state_.form_message = std::string(msg::kSaveStopped);
}

void ExternalAccountsPane::poll_account_save() {
    auto stored = account_save_job_.poll();
    if (!stored) return;
    saving_account_ = false;
    state_changed();
    if (!*stored) {
        // A form closed meanwhile has no line to say it on.
        if (state_.form_kind) state_.form_message = std::move(*stored).error();
        return;
    }
    close_form();
    reload_accounts();
}

void ExternalAccountsPane::reauth_controls() {
    for (const AccountListEntry& entry : shown_entries(state_.lists)) {
        // Every flag is taken, so that a press on an account without a saved credential does
        // not linger until one is saved.
        if (!take_flag(control_for(control::kReauth, entry.id))) continue;
        if (reading_vault_) {
            reauth_waiting_for_vault_ = entry.id;
            continue;
        }
        if (std::ranges::find(state_.saved_credentials, entry.id) !=
            state_.saved_credentials.end()) {
            open_reauth_form(entry.id);
        }
    }
}

void ExternalAccountsPane::cancel_reauth() {
    const bool flagged = take_flag(control::kReauthCancel);
    if (!std::exchange(cancel_reauth_, false) && !flagged) return;
    // As a form's Cancel: back to the row's "Sign in again" that opened it.
    if (flagged && state_.reauth_id)
        hand_keyboard_to(control_for(control::kReauth, *state_.reauth_id));
    state_.reauth_id.reset();
    state_.reauth_message.reset();
    credential_check_.reset();
    pending_update_.reset();
    reauth_password_.clear();
    state_changed();
}

void ExternalAccountsPane::submit_reauth() {
    const bool flagged = take_flag(control::kReauthSave);
    if (!std::exchange(submit_reauth_, false) && !flagged) return;
    if (credential_check_ || saving_credential_ || !state_.reauth_id) return;
    mirn::secret::SecretString secret = reauth_password_.get();
    state_changed();
    if (blank(secret)) {
        state_.reauth_message = std::string(msg::kEnterPassword);
        return;
    }
    const auto store = settings::accounts::read_account_store(options_.dir);
    if (!store) {
        // A store that does not read says so: the account is not known to be gone.
        state_.reauth_message = store.error();
        return;
    }
    const ::mirn::account_store::Account* account =
        store->get(::mirn::account_store::AccountId(*state_.reauth_id));
    if (account == nullptr) {
        state_.reauth_message = std::string(msg::kAccountGone);
        return;
    }
    // The replacement is checked and stored exactly as typed.
    credential_check_.emplace(
        PendingCheck{account_probe::start_account_check(prober(), *account, secret),
                     options_.clock() + kCheckDeadline});
    pending_update_.emplace(PendingCredentialUpdate{*state_.reauth_id, std::move(secret)});
    state_.reauth_message = std::string(msg::kCheckingCredential);
}

void ExternalAccountsPane::poll_credential_check() {
    if (!credential_check_) return;
    auto outcome = poll_check(*credential_check_, msg::kCredentialCheckStopped, options_.clock());
    if (!outcome) return;
    credential_check_.reset();
    state_changed();
    if (!*outcome) {
        pending_update_.reset();
        state_.reauth_message = std::move(*outcome).error();
        return;
    }
    if (!pending_update_) {
        state_.reauth_message = std::string(msg::kNoPendingCredential);
        return;
    }
    PendingCredentialUpdate update = std::move(*pending_update_);
    pending_update_.reset();
    saving_credential_ = save_on_worker(
        credential_save_job_, [dir = options_.dir, update = std::move(update)]() mutable {
            return replace_saved_credential(dir, ::mirn::account_store::AccountId(update.id),
                                            std::move(update.secret));
        });
    if (!saving_credential_) state_.reauth_message = std::string(msg::kCredentialSaveStopped);
}

void ExternalAccountsPane::poll_credential_save() {
    auto replaced = credential_save_job_.poll();
    if (!replaced) return;
    saving_credential_ = false;
    state_changed();
    if (!*replaced) {
        if (state_.reauth_id) state_.reauth_message = std::move(*replaced).error();
        return;
    }
    state_.reauth_id.reset();
    state_.reauth_message.reset();
    reauth_password_.clear();
    reload_accounts();
}

void ExternalAccountsPane::removal_controls() {
    if (take_flag(control::kRemoveCancel)) {
        // The way back returns the keyboard to the Remove that asked.
        if (state_.pending_removal) {
            hand_keyboard_to(control_for(control::kRemove, state_.pending_removal->id));
        }
        state_.pending_removal.reset();
        state_changed();
    }
    if (take_flag(control::kRemoveConfirm)) {
        // One removal at a time: its question is gone until its answer came.
        auto removal = std::exchange(state_.pending_removal, std::nullopt);
        if (removal && !removing_) {
            const bool started =
                save_on_worker(removal_job_, [dir = options_.dir, removal = *removal] {
                    return settings::accounts::remove_account(
                        dir, removal.kind, ::mirn::account_store::AccountId(removal.id));
                });
            if (started) {
                listed_at_removal_ =
                    entries_of_kind(state_.lists, removal->kind, kShownAccountsPerKind);
                // The question goes with the press: the keyboard goes at once to what will take
                // the row's place, where the answer is told. Left to land under the press and
                // be handed on when the answer comes, it would move between two shown controls,
                // which a screen reader takes for the person's own move and says no answer.
                // Only from what the removal takes: a script's confirmation leaves the person's
                // keyboard elsewhere on the page where they left it.
                if (keyboard_goes_with(*removal)) hand_keyboard_to(removal_heir(*removal));
                removing_ = std::move(removal);
            } else {
                state_.removal_message = std::string(msg::kRemovalStopped);
                state_.removal_failed_id = removal->id;
            }
        }
        state_changed();
    }
    for (const AccountListEntry& entry : shown_entries(state_.lists)) {
        if (!take_flag(control_for(control::kRemove, entry.id))) continue;
        if (std::ranges::find(state_.removed_ids, entry.id) != state_.removed_ids.end()) continue;
        if (removing_ && removing_->id == entry.id) continue;
        state_.pending_removal = PendingRemoval{entry.kind, entry.id};
        state_changed();
        return;
    }
}

void ExternalAccountsPane::poll_removal() {
    auto removed = removal_job_.poll();
    if (!removed) return;
    const std::optional<PendingRemoval> removal = std::exchange(removing_, std::nullopt);
    state_changed();
    if (!*removed) {
        state_.removal_message = std::move(*removed).error();
        state_.removal_failed_id = removal ? std::optional(removal->id) : std::nullopt;
        return;
    }
    state_.removal_message.reset();
    state_.removal_failed_id.reset();
    if (removal) {
        answer_removal(*removal);
        state_.removed_ids.push_back(removal->id);
    }
    reload_accounts();
}

void ExternalAccountsPane::answer_removal(const PendingRemoval& removal) {
    std::string heir = removal_heir(removal);
    const auto at = std::ranges::find(listed_at_removal_, removal.id, &AccountListEntry::id);
    const std::string name = at != listed_at_removal_.end() ? at->title : removal.id;
    listed_at_removal_.clear();
    answer_press(heir, fmt::format("{} was removed from this device.", name));
    hand_keyboard_if_lost_to(std::move(heir));
}

bool ExternalAccountsPane::keyboard_goes_with(const PendingRemoval& removal) const {
    if (child() == nullptr) return false;
    const std::optional<std::string> held = focused_control(*child());
    if (!held) return false;
    if (*held == control::kRemoveConfirm || *held == control::kRemoveCancel) return true;
    return std::ranges::any_of(
        std::array{control::kEdit, control::kReauth, control::kTest, control::kRemove},
        [&](std::string_view prefix) { return *held == control_for(prefix, removal.id); });
}

std::string ExternalAccountsPane::removal_heir(const PendingRemoval& removal) const {
    const std::vector<AccountListEntry>& listed = listed_at_removal_;
    const auto at = std::ranges::find(listed, removal.id, &AccountListEntry::id);
    if (at == listed.end()) return add_control(removal.kind);
    const auto still_listed = [&](const AccountListEntry& entry) {
        return entry.id != removal.id && find_entry(state_.lists, entry.id).has_value();
    };
    const auto after = std::find_if(std::next(at), listed.end(), still_listed);
    if (after != listed.end()) return control_for(control::kRemove, after->id);
    const auto before = std::find_if(std::make_reverse_iterator(at), listed.rend(), still_listed);
    if (before != listed.rend()) return control_for(control::kRemove, before->id);
    return add_control(removal.kind);
}

void ExternalAccountsPane::open_add_form(AccountKind kind) {
    // A store that could not be read is not added to: the page says why instead.
    if (state_.lists.store_unread) return;
    // An add request always replaces the open form, and the check it was waiting for.
    account_check_.reset();
    pending_save_.reset();
    state_.form_kind = kind;
    state_.edit_id.reset();
    state_.form_message.reset();
    clear_form_fields();
    // The form opens under the button that asked for it, with the keyboard in its first field.
    hand_keyboard_to(std::string(control::kNameInput));
    state_changed();
}

void ExternalAccountsPane::open_edit_form(const std::string& id) {
    const auto entry = find_entry(state_.lists, id);
    if (!entry) return;
    account_check_.reset();
    pending_save_.reset();
    clear_form_fields();
    const ::mirn::account_store::AccountStore store =
        settings::accounts::load_account_store(options_.dir);
    if (const ::mirn::account_store::Account* account =
            store.get(::mirn::account_store::AccountId(id))) {
        const auto config_text = [&](std::string_view key) {
            const mirn::json::Value* value = account->config.find(key);
            const std::string* text = value != nullptr ? value->as_string() : nullptr;
            return text != nullptr ? *text : std::string();
        };
        write_field(field::kDisplayName, account->display_name);
        if (entry->kind == AccountKind::mail) write_field(field::kEmail, config_text("email"));
        write_field(field::kLoginName, config_text("username"));
        write_field(field::kServer,
                    config_text(entry->kind == AccountKind::webdav ? "base_url" : "server_url"));
    }
    state_.form_kind = entry->kind;
    state_.edit_id = id;
    state_.form_message.reset();
    password_.clear();
    hand_keyboard_to(std::string(control::kNameInput));
    state_changed();
}

void ExternalAccountsPane::open_reauth_form(const std::string& id) {
    credential_check_.reset();
    pending_update_.reset();
    state_.reauth_id = id;
    state_.reauth_message.reset();
    reauth_password_.clear();
    hand_keyboard_to(std::string(control::kReauthPasswordInput));
    state_changed();
}

void ExternalAccountsPane::close_form() {
    state_.form_kind.reset();
    state_.form_message.reset();
    state_.edit_id.reset();
    account_check_.reset();
    pending_save_.reset();
    clear_form_fields();
    state_changed();
}

void ExternalAccountsPane::reload_accounts() {
    if (reads_long(options_.dir)) {
        const bool started = reading_job_.spawn(
            [dir = options_.dir](JobTicket<std::expected<AccountsReading, std::string>> ticket,
                                 std::stop_token) {
                std::move(ticket).publish(read_accounts(dir));
            });
        if (started) {
            state_.reading = true;
            state_changed();
            return;
        }
    }
    take_reading(read_accounts(options_.dir));
}

void ExternalAccountsPane::take_reading(AccountsReading reading) {
    state_.reading = false;
    state_.reading_failure.reset();
    state_.lists = std::move(reading.lists);
    // A removed id guards its row's Remove until a reading drops the row. Listed again by a
    // reading taken after the removal, it is an account added since under the same id (its name
    // made it again), whose Remove would otherwise do nothing and say nothing.
    const std::vector<std::string> listed = listed_ids(state_.lists);
    std::erase_if(state_.removed_ids, [&](const std::string& id) {
        return std::ranges::find(listed, id) != listed.end();
    });
    state_.statuses = std::move(reading.statuses);
    state_.local_vault_key = reading.local_vault_key;
    state_changed();
    read_vault();
}

void ExternalAccountsPane::read_vault() {
    reading_vault_ = vault_job_.spawn([dir = options_.dir, ids = listed_ids(state_.lists)](
                                          JobTicket<VaultFacts> ticket, std::stop_token) {
        std::move(ticket).publish(read_vault_facts(dir, ids));
    });
}

void ExternalAccountsPane::poll_vault() {
    auto facts = vault_job_.poll();
    if (!facts) return;
    reading_vault_ = false;
    state_.saved_credentials = std::move(facts->saved_credentials);
    state_changed();
    // A press that waited for the answer is taken as it would have been.
    if (const auto id = std::exchange(reauth_waiting_for_vault_, std::nullopt);
        id && std::ranges::find(state_.saved_credentials, *id) != state_.saved_credentials.end()) {
        open_reauth_form(*id);
    }
}

void ExternalAccountsPane::poll_reading() {
    auto reading = reading_job_.poll();
    if (!reading) return;
    if (*reading) {
        take_reading(std::move(**reading));
        return;
    }
    state_.reading = false;
    state_.reading_failure = std::move(reading->error());
    state_changed();
}

void ExternalAccountsPane::clear_form_fields() {
    for (std::string_view key :
         {field::kDisplayName, field::kEmail, field::kLoginName, field::kServer}) {
        write_field(key, "");
    }
    password_.clear();
}

std::string ExternalAccountsPane::field_text(std::string_view key) const {
    return doc_text(document(), ObjId::root(), key).value_or(std::string());
}

void ExternalAccountsPane::write_field(std::string_view key, std::string_view text) {
    if (!text.empty() || !field_text(key).empty()) {
        (void)ControlDocument(document()).key(std::string(key)).write_text(text);
    }
}

bool ExternalAccountsPane::take_flag(std::string_view key) {
    return doc_take_flag(document(), ObjId::root(), key);
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    ExternalAccountsPane::Options options;
    options.dir = inputs.accounts_dir;
    auto pane = std::make_unique<ExternalAccountsPane>(std::move(options));
    if (inputs.account_requests) pane->with_operation_requests(*inputs.account_requests);
    pane->with_account_prober(inputs.prober);
    return pane;
}

}  // namespace settings::panes::external_accounts
