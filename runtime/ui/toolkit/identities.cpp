/*
 * Picks the id a control answers: its own, or the given default when empty or absent.
 */
#include "toolkit/identities.hpp"

namespace mirn::toolkit {

std::string_view id_text_or(std::string_view id, std::string_view fallback) {
    return id.empty() ? fallback : id;
}

std::string_view optional_id_or(const std::optional<std::string>& id, std::string_view fallback) {
    return id ? std::string_view(*id) : fallback;
}

}  // namespace mirn::toolkit
