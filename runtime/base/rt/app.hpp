#pragma once

#include "rt/runtime.hpp"

namespace mirn::rt::app {

// The process-wide runtime that panes hand their background jobs to, made with the default
// options on first use and shut down when the process exits.
Runtime& app();

}  // namespace mirn::rt::app
