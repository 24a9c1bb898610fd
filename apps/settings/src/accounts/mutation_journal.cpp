#include "accounts/mutation_journal.hpp"

#include <fmt/format.h>

#include "accounts/accounts_lock.hpp"
#include "accounts/file_ops.hpp"
#include "accounts/paths.hpp"
#include "accounts/posix_file.hpp"
#include "json/json.hpp"
#include "log/log.hpp"

namespace settings::accounts {

namespace {

constexpr mode_t private_file_mode = 0600;

std::filesystem::path vault_path_in(const std::filesystem::path& dir) {
    return ::accounts::vault_dir_in(dir) / ::accounts::vault_file_name;
}

MutationResult fail(std::string text) { return std::unexpected(std::move(text)); }

// Restores the three stores from a parsed journal, in the order store, statuses, vault.
MutationResult restore(const std::filesystem::path& dir, const AccountMutationJournal& journal) {
    if (auto saved = journal.previous_store.save_in(dir); !saved) {
        return fail(fmt::format("could not recover account metadata: {}", saved.error()));
    }
    if (auto saved = journal.previous_statuses.save_in(dir); !saved) {
        return fail(fmt::format("could not recover account sync status: {}", saved.error()));
    }
    const std::filesystem::path vault = vault_path_in(dir);
    if (!journal.previous_vault_ciphertext) {
        if (auto removed = ::accounts::file_ops().remove(vault); !removed) {
            return fail(fmt::format("could not recover credential vault: {}", removed.error()));
        }
        return {};
    }
    const auto& bytes = *journal.previous_vault_ciphertext;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto written = ::accounts::file_ops().write(vault, view, private_file_mode); !written) {
        return fail(fmt::format("could not recover credential vault: {}", written.error()));
    }
    return {};
}

}  // namespace

std::expected<std::string, mirn::json::Error> write_journal_json(
    const AccountMutationJournal& journal) {
    return mirn::json::write_strict(journal);
}

std::expected<AccountMutationJournal, mirn::json::Error> read_journal_json(std::string_view text) {
    return mirn::json::read<AccountMutationJournal>(text);
}

std::expected<std::filesystem::path, std::string> journal_path(const DirOverride& dir_override) {
    const auto dir = accounts_dir(dir_override);
    if (!dir) return std::unexpected(std::string(no_config_dir));
    return ::accounts::accounts_dir_in(*dir) / journal_file_name;
}

MutationResult begin_account_mutation(const DirOverride& dir_override,
                                      const ::accounts::AccountStore& store,
                                      const ::accounts::status::AccountSyncStatusStore& statuses) {
    const auto dir = accounts_dir(dir_override);
    std::optional<AccountsLock> lock;
    if (dir) {
        auto acquired = AccountsLock::acquire(*dir);
        if (!acquired) return fail(acquired.error());
        lock = std::move(*acquired);
    }
    if (auto rolled_back = roll_back_account_mutation(dir_override); !rolled_back) {
        return rolled_back;
    }
    if (!dir) return fail(std::string(no_config_dir));

    // A journal must be able to put back what is on disk; a file it cannot read would be lost.
    if (auto replaceable = ::accounts::AccountStore::check_replaceable_in(*dir); !replaceable) {
        return fail(replaceable.error());
    }
    if (auto replaceable = ::accounts::status::AccountSyncStatusStore::check_replaceable_in(*dir);
        !replaceable) {
        return fail(replaceable.error());
    }
    auto vault_bytes = ::accounts::read_file_if_exists(vault_path_in(*dir));
    if (!vault_bytes) {
        return fail(fmt::format("could not read the credential vault to record it: {}",
                                ::accounts::describe_errno(vault_bytes.error())));
    }

    AccountMutationJournal journal{store, statuses, std::nullopt};
    if (*vault_bytes) {
        const std::string& bytes = **vault_bytes;
        journal.previous_vault_ciphertext.emplace(bytes.begin(), bytes.end());
    }
    const auto text = write_journal_json(journal);
    if (!text) {
        return fail(
            fmt::format("could not serialize account transaction: {}", text.error().message));
    }
    const std::filesystem::path path = ::accounts::accounts_dir_in(*dir) / journal_file_name;
    if (auto written = ::accounts::file_ops().write(path, *text, private_file_mode); !written) {
        return fail(
            fmt::format("could not persist account transaction intent: {}", written.error()));
    }
    return {};
}

MutationResult roll_back_account_mutation(const DirOverride& dir_override) {
    const auto path = journal_path(dir_override);
    if (!path) return fail(path.error());
    const auto dir = accounts_dir(dir_override);
    const auto read_journal = [&] { return ::accounts::read_file_if_exists(*path); };

    auto text = read_journal();
    // Without a journal there is nothing to do, and nothing is created (not even the lock file).
    if (text && !*text) return {};
    auto lock = AccountsLock::acquire(*dir);
    if (!lock) return fail(lock.error());
    // Another program may have finished the change while this one waited for the lock.
    text = read_journal();
    if (!text) {
        return fail(fmt::format("could not read account transaction intent: {}",
                                ::accounts::describe_errno(text.error())));
    }
    if (!*text) return {};
    auto journal = read_journal_json(**text);
    if (!journal) {
        return fail(
            fmt::format("account transaction intent is invalid: {}", journal.error().message));
    }
    if (auto restored = restore(*dir, *journal); !restored) return restored;
    return clear_account_mutation(dir_override);
}

MutationResult clear_account_mutation(const DirOverride& dir_override) {
    const auto path = journal_path(dir_override);
    if (!path) return fail(path.error());
    if (auto removed = ::accounts::file_ops().remove(*path); !removed) {
        return fail(fmt::format("could not clear account transaction intent: {}", removed.error()));
    }
    return {};
}

MutationResult commit_account_mutation(const DirOverride& dir_override,
                                       std::string_view operation) {
    auto cleared = clear_account_mutation(dir_override);
    if (cleared) return {};
    auto rolled_back = roll_back_account_mutation(dir_override);
    if (rolled_back) {
        return fail(fmt::format("could not complete {}: {}; changes were rolled back", operation,
                                cleared.error()));
    }
    return fail(fmt::format("could not complete {}: {}; recovery also failed: {}", operation,
                            cleared.error(), rolled_back.error()));
}

std::string append_rollback_failure(std::string message, const MutationResult& rollback) {
    if (rollback) return message;
    return fmt::format("{}; rollback also failed: {}", message, rollback.error());
}

MutationResult store_vault_secret(const DirOverride& dir_override, const ::accounts::AccountId& id,
                                  std::optional<mirn::secret::SecretString> secret) {
    std::optional<AccountsLock> lock;
    if (const auto dir = accounts_dir(dir_override)) {
        auto acquired = AccountsLock::acquire(*dir);
        if (!acquired) return fail(acquired.error());
        lock = std::move(*acquired);
    }
    ::accounts::SecretVault vault = open_secret_vault(dir_override);
    if (secret) {
        vault.put(id, std::move(*secret));
    } else {
        vault.remove(id);
    }
    return vault.try_save();
}

void recover_interrupted_account_mutation(const DirOverride& dir_override) {
    if (!accounts_dir(dir_override)) return;
    if (auto rolled_back = roll_back_account_mutation(dir_override); !rolled_back) {
        mirn::log::warn("could not recover interrupted account mutation",
                        {{mirn::log::field::error, rolled_back.error()}});
    }
}

}  // namespace settings::accounts
