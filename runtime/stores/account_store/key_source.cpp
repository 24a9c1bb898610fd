/*
 * Gives each key source a readable name for messages; a value outside the enumeration gets a
 * fallback text.
 */
#include "account_store/key_source.hpp"

namespace mirn::account_store {

std::string_view key_source_name(KeySource source) {
    switch (source) {
        case KeySource::secret_service:
            return "Secret Service";
        case KeySource::local_key_file:
            return "owner-only local key";
    }
    return "unknown key source";
}

}  // namespace mirn::account_store
