// The vault file: its header, and opening any bytes under a fixed key, which must fail cleanly
// unless the bytes were sealed with it.

#include "account_store/vault_file.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace vault = mirn::account_store::vault_file;
    const std::string_view file = mirn::fuzz::as_text(data, size);
    (void)vault::read_header(file);
    static const mirn::secret::SecretString key(std::string(32, 'k'));
    (void)vault::open(file, key);
    return 0;
}
