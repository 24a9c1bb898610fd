#pragma once

// Where a list a page shows stands: not read yet, read, or its last reading failed. Only a list
// that was read can be shown as empty; a page says it is reading, or that the list could not be
// read, rather than claim the device holds nothing.

#include <cstdint>

namespace settings::panes {

enum class ListReading : std::uint8_t { pending, read, failed };

}  // namespace settings::panes
