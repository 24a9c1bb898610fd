#pragma once

// The Users section's pane: the device's login accounts and the person's signing identities.
// Changes come three ways: a user operation the executor hands over (each one it takes ends
// Succeeded or Failed under its key), the buttons of the account rows, and those of the identity
// rows. Every change is answered by reloading both lists. Account changes and the automatic-login
// readings may wait on AccountsService (and on the person authorising a change), so they run in
// order on a worker and end at the sync that takes their answer; securing an identity, which may
// wait on the desktop's Secret Service, runs on a worker of its own. UI thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "operation_state/operation_state.hpp"
#include "panes/kit/job_queue.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/service_changes.hpp"
#include "panes/users/identity_store.hpp"
#include "panes/users/user_account_backend.hpp"
#include "panes/users/users_state.hpp"
#include "payloads/payload.hpp"
#include "secret/secret_buffer.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::users {

using IdentityDirResolver = std::function<std::optional<std::filesystem::path>()>;

class UsersPane final : public OperationPane<actions::UserOperation> {
  public:
    struct Options {
        std::shared_ptr<UserAccountBackend> backend = std::make_shared<DeviceUserAccounts>();
        IdentityDirResolver identity_dir = mirn::identities::unix::identity_dir_from_env;
    };

    // Lists the accounts and, when the identity folder resolves, the identities.
    explicit UsersPane(Options options);
    UsersPane() : UsersPane(Options{}) {}

    const UsersState& state() const { return state_; }

    std::string_view type_name() const override { return "settings::panes::users::UsersPane"; }
    std::string_view widget_name() const override { return "UsersPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;
    // The message the page last showed: a new one is brought into view once.
    mutable std::optional<std::string> shown_message_;

    // What an account job answers: the change's answer (none for a reading), the operation it
    // serves, and the accounts as they are after it.
    struct AccountWork {
        std::optional<Answer> answer;
        std::optional<std::string> key;
        bool creates = false;
        std::vector<LocalUser> users;
        std::optional<std::string> reading_failure;
        std::optional<std::string> list_failure;
    };
    using AccountChange = std::move_only_function<Answer(UserAccountBackend&)>;

    void take_request();
    // Answers at once what needs no change; else queues the change for the key.
    void apply(const actions::UserOperation& operation, const std::string& key);
    // Queues a change of the accounts, followed by a reading of them.
    void change_accounts(AccountChange change, std::optional<std::string> key = {},
                         bool creates = false);
    // Queues a reading of the accounts with their automatic-login marks.
    void read_accounts();
    void take_account_work(AccountWork work);
    // A row's press whose change took its account away (`before`: the accounts as listed
    // before the change) is answered where the row stood.
    void say_removal(const std::vector<LocalUser>& before);
    void open_form();
    void close_form();
    void create_account();
    void user_controls();
    void identity_controls();
    // An identity's removal that landed (`before`: the identities as listed before it) is said
    // under the identities, and the keyboard goes to the next identity's "Remove…".
    void say_identity_removal(const std::vector<IdentityEntry>& before, const IdentityEntry& gone);
    void protect_identity(const std::string& id);
    // Ends one change: its answer under `key` when an operation carried it, the message, both
    // lists read again (the accounts already are when `accounts_read`), the page rebuilt.
    void finish_user_change(const Answer& answer, const std::optional<std::string>& key = {},
                            bool accounts_read = false);
    void reload_identities();
    // The identities of `dir` as the page shows them, or why they could not be read.
    void list_identities(const std::filesystem::path& dir);
    void show_identities(std::expected<std::vector<IdentityEntry>, std::string> listed);
    // The page follows the identity index and the account files another program changes.
    void follow_stored();
    bool take_flag(std::string_view key);
    void clear_user_form();

    Options options_;
    std::optional<IdentityStore> identity_store_;
    JobSlot<Answer> protect_job_;
    JobQueue<AccountWork> account_jobs_;
    // Until the first reading of the accounts arrives, requests and row presses wait: the
    // automatic-login marks they act on are not known yet.
    bool accounts_read_ = false;
    // AccountsService starting, stopping or announcing an account changed: the accounts are
    // read again, so the page offers what the service can do now.
    ServiceChanges accounts_service_;
    mirn::secret::SecretBuffer password_;
    UsersState state_;
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> account_heights_ =
        std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
};

// The pane as the application shows it, with the cells its row hands it.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::users
