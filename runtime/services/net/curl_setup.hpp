#pragma once

namespace mirn::net::detail {

// Initialises libcurl once per process, with allocation callbacks that wipe every block libcurl
// frees: its request buffers hold authorisation headers in the clear. All libcurl use in the
// program goes through this module, so the callbacks are in place before libcurl's first
// allocation.
void ensure_curl_initialised();

}  // namespace mirn::net::detail
