/*
 * Makes random version-4 UUIDs with libuuid, unparsed into 36 lower-case characters plus the NUL.
 */
#include "uuid/uuid.hpp"

#include <uuid/uuid.h>

namespace mirn::uuid {

std::string new_v4() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

}  // namespace mirn::uuid
