#pragma once

// The External Accounts section's pane: the person's mail, calendar and file-server accounts by
// kind, with forms to add, edit and sign in again, and removal behind a confirmation. Nothing is
// saved before a bounded sign-in check of the credential has succeeded; the check runs on a
// detached thread and the pane polls its answer at sync, giving up 10 seconds after Save. The
// credential vault is opened only on workers, since opening it asks the Secret Service, which may
// answer late or never: which accounts have a credential, the check of a saved one, every save
// and every removal. Requests arrive through the application's account-request cell and through
// the page's buttons. UI thread only.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account_probe/account_prober.hpp"
#include "accounts/accounts_folder.hpp"
#include "panes/external_accounts/account_draft.hpp"
#include "panes/external_accounts/account_entries.hpp"
#include "panes/external_accounts/accounts_reading.hpp"
#include "panes/external_accounts/accounts_state.hpp"
#include "panes/external_accounts/pending_check.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/pane_inputs.hpp"
#include "preferences/account_request.hpp"
#include "secret/secret_buffer.hpp"
#include "toolkit/local_state.hpp"

namespace settings::panes::external_accounts {

class ExternalAccountsPane final : public Pane {
  public:
    struct Options {
        settings::accounts::DirOverride dir;
        // Where check deadlines are read.
        CheckClock clock = [] { return std::chrono::steady_clock::now(); };
        // The wall clock the last-sync ages are measured against, in Unix seconds.
        std::function<std::int64_t()> now_unix;
    };

    // Lists the accounts of the folder, with a request cell of its own and the default prober
    // until the application's are handed in.
    explicit ExternalAccountsPane(Options options);

    ExternalAccountsPane& with_operation_requests(mirn::toolkit::LocalState<AccountRequest> cell);
    ExternalAccountsPane& with_account_prober(
        std::shared_ptr<const account_probe::AccountProber> prober);

    const AccountsState& state() const { return state_; }

    std::string_view type_name() const override {
        return "settings::panes::accounts::AccountsPane";
    }
    std::string_view widget_name() const override { return "AccountsPane"; }

  private:
    // The form as submitted, with the id its check used.
    struct PendingAccountSave {
        DraftInputs inputs;
        bool credential_typed = false;
    };
    struct PendingCredentialUpdate {
        std::string id;
        mirn::secret::SecretString secret;
    };

    void sync_state(mirn::toolkit::SyncContext& context) override;
    // A reading of the store is under way: another program's change is read after it.
    bool holds_unsaved_change() const override;
    mirn::toolkit::WidgetBox view() const override;

    std::shared_ptr<const account_probe::AccountProber> prober();
    void take_request();
    void add_controls();
    void edit_controls();
    void cancel_form();
    void submit_form();
    void poll_form_check();
    void poll_account_check();
    void poll_account_save();
    void reauth_controls();
    void cancel_reauth();
    void submit_reauth();
    void poll_credential_check();
    void poll_credential_save();
    void removal_controls();
    void poll_removal();
    // Says that `removal` was made, by the control that takes the removed row's place, and hands
    // that control the keyboard should it have gone with the row.
    void answer_removal(const PendingRemoval& removal);
    // Whether the keyboard stands where `removal` takes it from: in its question or on its row.
    bool keyboard_goes_with(const PendingRemoval& removal) const;
    // The control that takes the removed row's place: the next account of the kind still
    // listed, else the nearest one before it, else the kind's "Add account".
    std::string removal_heir(const PendingRemoval& removal) const;

    void open_add_form(settings::accounts::AccountKind kind);
    void open_edit_form(const std::string& id);
    void open_reauth_form(const std::string& id);
    void close_form();
    void reload_accounts();
    void take_reading(AccountsReading reading);
    void poll_reading();
    void read_vault();
    void poll_vault();
    void clear_form_fields();
    std::string field_text(std::string_view key) const;
    void write_field(std::string_view key, std::string_view text);
    bool take_flag(std::string_view key);

    Options options_;
    // The store file written, replaced or removed by anyone: the lists are read again.
    AccountsState state_;
    mirn::toolkit::LocalState<AccountRequest> requests_;
    std::shared_ptr<const account_probe::AccountProber> prober_;
    mirn::secret::SecretBuffer password_;
    mirn::secret::SecretBuffer reauth_password_;
    // The account files, read off the interface thread when they are large.
    JobSlot<std::expected<AccountsReading, std::string>> reading_job_;
    // Which accounts have a credential, asked of the vault after each reading of the lists.
    JobSlot<VaultFacts> vault_job_;
    bool reading_vault_ = false;
    // "Sign in again" pressed while the vault had not said whether the account has a credential.
    std::optional<std::string> reauth_waiting_for_vault_;
    // The form's check, started on a worker: a form left without a password checks the
    // credential the vault keeps.
    JobSlot<std::expected<account_probe::CheckReceiver, std::string>> form_check_job_;
    bool starting_check_ = false;
    // When the pane stops waiting for the form's check: counted from Save.
    std::chrono::steady_clock::time_point check_deadline_{};
    std::optional<PendingCheck> account_check_;
    // What a check that passed saves: the account, the new credential, the removal, on workers.
    JobSlot<std::expected<void, std::string>> account_save_job_;
    bool saving_account_ = false;
    JobSlot<std::expected<void, std::string>> credential_save_job_;
    bool saving_credential_ = false;
    JobSlot<std::expected<void, std::string>> removal_job_;
    std::optional<PendingRemoval> removing_;
    // The accounts of the removed one's kind as the page listed them when the removal was
    // confirmed: the store's new reading may come before the removal's answer, without the row.
    std::vector<AccountListEntry> listed_at_removal_;
    std::optional<PendingCheck> credential_check_;
    std::optional<PendingAccountSave> pending_save_;
    std::optional<PendingCredentialUpdate> pending_update_;
    // What the requests asked for, until the step that acts on it.
    bool submit_form_ = false;
    bool cancel_form_ = false;
    bool submit_reauth_ = false;
    bool cancel_reauth_ = false;
};

// The pane as the application shows it: the folder override, the shared prober and the
// account-request cell of its row.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::external_accounts
