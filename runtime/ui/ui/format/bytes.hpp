#pragma once

#include <cstdint>
#include <string>

namespace mirn::ui::format {

// "512 B", "1.5 KiB", "15.6 GiB": binary units, one decimal from KiB up.
std::string bytes(std::uint64_t count);
// "512 B", "1.5 kB", "16.7 GB": decimal units, one decimal from kB up.
std::string bytes_si(std::uint64_t count);

}  // namespace mirn::ui::format
