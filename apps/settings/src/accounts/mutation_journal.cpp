/*
 * Journals a change to the account files so that an interrupted change can be undone.
 * begin_account_mutation first rolls back any leftover journal. It then records the current store,
 * statuses and raw vault bytes in a journal file. The caller changes the files, and
 * commit_account_mutation removes the journal or, failing that, restores from it. Rollback puts
 * back store, statuses and vault before removing the journal, and startup recovery runs it before
 * moving a locally keyed vault's key.
 */
#include "accounts/mutation_journal.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "account_store/file_ops.hpp"
#include "account_store/paths.hpp"
#include "account_store/posix_file.hpp"
#include "account_store/vault_file.hpp"
#include "json/json.hpp"
#include "log/log.hpp"

namespace settings::accounts {

namespace {

// Owner read and write only, used for the journal and the restored vault, both of which hold vault
// ciphertext.
constexpr mode_t kPrivateFileMode = 0600;

std::filesystem::path vault_path_in(const std::filesystem::path& dir) {
    return ::mirn::account_store::vault_dir_in(dir) / ::mirn::account_store::kVaultFileName;
}

MutationResult fail(std::string text) { return std::unexpected(std::move(text)); }

// Restores the three stores from a parsed journal, in the order store, statuses, vault.
MutationResult restore(const std::filesystem::path& dir, const AccountMutationJournal& journal) {
    // Each step stops at its first failure and leaves the journal in place, so a later rollback
    // starts again from the top.
    if (auto saved = journal.previous_store.save_in(dir); !saved) {
        return fail(fmt::format("could not recover account metadata: {}", saved.error()));
    }
    if (auto saved = journal.previous_statuses.save_in(dir); !saved) {
        return fail(fmt::format("could not recover account sync status: {}", saved.error()));
    }
    const std::filesystem::path vault = vault_path_in(dir);
    // No recorded bytes means there was no vault when the change began, so any vault the change
    // created is removed.
    if (!journal.previous_vault_ciphertext) {
        if (auto removed = ::mirn::account_store::file_ops().remove(vault); !removed) {
            return fail(fmt::format("could not recover credential vault: {}", removed.error()));
        }
        return {};
    }
    // The vault is never written through a link, which would send it elsewhere.
    if (struct stat info{}; ::lstat(vault.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return fail("could not recover credential vault: it is a symbolic link, which is refused");
    }
    const auto& bytes = *journal.previous_vault_ciphertext;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto written = ::mirn::account_store::file_ops().write(vault, view, kPrivateFileMode);
        !written) {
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

std::filesystem::path journal_path(const AccountsFolder& folder) {
    return ::mirn::account_store::accounts_dir_in(folder.path()) / kJournalFileName;
}

MutationResult begin_account_mutation(
    const LockedAccountsFolder& folder, const ::mirn::account_store::AccountStore& store,
    const ::mirn::account_store::status::AccountSyncStatusStore& statuses) {
    // Finishing an earlier interrupted change first keeps the journal describing the files as they
    // now are; if that rollback fails, nothing new is begun.
    if (auto rolled_back = roll_back_account_mutation(folder); !rolled_back) return rolled_back;
    const std::filesystem::path& dir = folder.path();

    // A journal must be able to put back what is on disk; a file it cannot read would be lost.
    if (auto replaceable = ::mirn::account_store::AccountStore::check_replaceable_in(dir);
        !replaceable) {
        return fail(replaceable.error());
    }
    if (auto replaceable =
            ::mirn::account_store::status::AccountSyncStatusStore::check_replaceable_in(dir);
        !replaceable) {
        return fail(replaceable.error());
    }
    // A missing vault is not an error: it yields an empty optional, and the journal then records
    // no vault.
    auto vault_bytes = ::mirn::account_store::read_file_if_exists(vault_path_in(dir),
                                                                  mirn::atomic_file::Links::refuse);
    if (!vault_bytes) {
        return fail(fmt::format("could not read the credential vault to record it: {}",
                                vault_bytes.error()));
    }

    // The store and statuses are recorded as passed in; only the vault is read from disk.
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
    // Until this write succeeds, nothing on disk says a change is pending, so the caller must not
    // change the files before it.
    if (auto written =
            ::mirn::account_store::file_ops().write(journal_path(folder), *text, kPrivateFileMode);
        !written) {
        return fail(
            fmt::format("could not persist account transaction intent: {}", written.error()));
    }
    return {};
}

MutationResult roll_back_account_mutation(const AccountsFolder& folder) {
    // Without a journal there is nothing to do, and nothing is created (not even the lock file).
    if (auto text = ::mirn::account_store::read_file_if_exists(journal_path(folder));
        text && !*text) {
        return {};
    }
    auto locked = folder.lock();
    if (!locked) return fail(locked.error());
    return roll_back_account_mutation(*locked);
}

MutationResult roll_back_account_mutation(const LockedAccountsFolder& folder) {
    // Another program may have finished the change while this one waited for the lock.
    auto text = ::mirn::account_store::read_file_if_exists(journal_path(folder));
    // A journal that exists but cannot be read is reported rather than taken as absent, since the
    // files may depend on it.
    if (!text) {
        return fail(fmt::format("could not read account transaction intent: {}", text.error()));
    }
    if (!*text) return {};
    auto journal = read_journal_json(**text);
    if (!journal) {
        return fail(
            fmt::format("account transaction intent is invalid: {}", journal.error().message));
    }
    if (auto restored = restore(folder.path(), *journal); !restored) return restored;
    // The journal is removed only after all three stores are back, so a crash mid-restore leaves
    // it for the next rollback.
    return clear_account_mutation(folder);
}

MutationResult clear_account_mutation(const LockedAccountsFolder& folder) {
    if (auto removed = ::mirn::account_store::file_ops().remove(journal_path(folder)); !removed) {
        return fail(fmt::format("could not clear account transaction intent: {}", removed.error()));
    }
    return {};
}

MutationResult commit_account_mutation(const LockedAccountsFolder& folder,
                                       std::string_view operation) {
    // Removing the journal is the commit. If that fails, rollback restores from the journal and
    // itself ends by removing it, and the message says whether that worked.
    auto cleared = clear_account_mutation(folder);
    if (cleared) return {};
    auto rolled_back = roll_back_account_mutation(folder);
    if (rolled_back) {
        return fail(fmt::format("could not complete {}: {}; changes were rolled back", operation,
                                cleared.error()));
    }
    return fail(fmt::format("could not complete {}: {}; recovery also failed: {}", operation,
                            cleared.error(), rolled_back.error()));
}

// For example, "save failed" with a rollback failing on "disk full" becomes "save failed; rollback
// also failed: disk full".
std::string append_rollback_failure(std::string message, const MutationResult& rollback) {
    if (rollback) return message;
    return fmt::format("{}; rollback also failed: {}", message, rollback.error());
}

// A secret adds or replaces the entry for `id`, none removes it; only try_save touches the file,
// and its result is the answer.
MutationResult store_vault_secret(const LockedAccountsFolder& folder,
                                  const ::mirn::account_store::AccountId& id,
                                  std::optional<mirn::secret::SecretString> secret) {
    ::mirn::account_store::SecretVault vault = folder.open_vault();
    if (secret) {
        vault.put(id, std::move(*secret));
    } else {
        vault.remove(id);
    }
    return vault.try_save();
}

std::optional<AccountsFolder> roll_back_interrupted_account_mutation(
    const DirOverride& dir_override) {
    // No folder, or a failed rollback, yields none, so the key move below is skipped.
    auto folder = AccountsFolder::resolve(dir_override);
    if (!folder) return std::nullopt;
    if (auto rolled_back = roll_back_account_mutation(*folder); !rolled_back) {
        mirn::log::warn("could not recover interrupted account mutation",
                        {{mirn::log::field::kError, rolled_back.error()}});
        return std::nullopt;
    }
    return folder;
}

void recover_interrupted_account_mutation(const DirOverride& dir_override) {
    if (const auto folder = roll_back_interrupted_account_mutation(dir_override)) {
        move_vault_key_to_preferred_place(*folder);
    }
}

bool vault_sealed_under_local_key(const AccountsFolder& folder) {
    const auto bytes = ::mirn::account_store::read_file_if_exists(vault_path_in(folder.path()),
                                                                  mirn::atomic_file::Links::refuse);
    // A missing or unreadable vault counts as not sealed under the local key, and so does a header
    // that cannot be read.
    if (!bytes || !*bytes) return false;
    const auto header = ::mirn::account_store::vault_file::read_header(**bytes);
    return header && header->key_source == ::mirn::account_store::KeySource::local_key_file;
}

void move_vault_key_to_preferred_place(const AccountsFolder& folder) {
    // Only a vault sealed under the local key has anything to move.
    if (!vault_sealed_under_local_key(folder)) return;
    const auto locked = folder.lock();
    if (!locked) return;
    // No change is journaled under the lock, so nothing still depends on the vault's old key.
    if (auto rolled_back = roll_back_account_mutation(*locked); !rolled_back) return;
    ::mirn::account_store::SecretVault vault = locked->open_vault();
    if (auto moved = vault.move_key_to_preferred_place(); !moved) {
        mirn::log::warn("could not move the credential vault's key to the Secret Service",
                        {{mirn::log::field::kError, moved.error()}});
    }
}

}  // namespace settings::accounts
