// The account records: the store, the sync statuses and the mutation journal. The first byte
// picks the record.

#include <string_view>

#include "account_store/account_store.hpp"
#include "account_store/sync_status.hpp"
#include "accounts/mutation_journal.hpp"
#include "fuzz_check.hpp"
#include "json/json.hpp"

namespace {

// Reads the text as T and ignores text that does not read. A record that reads is written, read
// back, and written again, and the two texts must match, so T needs no equality operator of its
// own.
template <class T>
void read_record(std::string_view text) {
    auto value = mirn::json::read<T>(text);
    if (!value) return;
    const std::string written = mirn::json::write(*value);
    auto again = mirn::json::read<T>(written);
    mirn::fuzz::check(again.has_value(), "a written record reads back");
    mirn::fuzz::check(mirn::json::write(*again) == written, "a written record is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no selector byte, so there is nothing to run.
    if (size == 0) return 0;
    const std::string_view text = mirn::fuzz::as_text(data + 1, size - 1);
    // The first byte picks the record type. For example, byte 7 gives 7 % 3 = 1, the sync status
    // store. Every byte after it is the record text.
    switch (data[0] % 3) {
        case 0:
            read_record<mirn::account_store::AccountStore>(text);
            break;
        case 1:
            read_record<mirn::account_store::status::AccountSyncStatusStore>(text);
            break;
        default:
            read_record<settings::accounts::AccountMutationJournal>(text);
            break;
    }
    return 0;
}
