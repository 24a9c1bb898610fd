#pragma once

#include <string>
#include <string_view>

namespace settings::accounts {

// A server URL as the account list shows it: every leading "https://", then every leading
// "http://", then every trailing "/" removed. No URL parsing; other schemes stay as they are.
std::string server_display_text(std::string_view url);

}  // namespace settings::accounts
