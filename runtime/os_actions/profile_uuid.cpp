/*
 * Produces a random UUID as lower-case text using libuuid.
 */
#include "os_actions/profile_uuid.hpp"

#include <uuid/uuid.h>

namespace os_actions::detail {

std::string new_profile_uuid() {
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters plus the terminating NUL.
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

}  // namespace os_actions::detail
