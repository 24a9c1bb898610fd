#pragma once

// For the implementation files of os_actions only: the names print queues may have.

#include <string>
#include <string_view>

namespace mirn::os_actions::printing::names {

// A queue name CUPS accepts, made from a printer's name: letters, digits and '-' stay, every
// other byte becomes '_'.
std::string queue_name_for(std::string_view printer_name);

// True for a name a queue can have: up to 127 bytes, none of them a space, control character,
// '/', '\\', '#', '?' or quote. A name that passes can be put into a printer URI as it is.
bool valid_queue_name(std::string_view name);

// `text` with its ASCII letters in lower case: how CUPS compares queue names and DNS compares
// host and service names, whatever the locale.
std::string ascii_lower(std::string_view text);

}  // namespace mirn::os_actions::printing::names
