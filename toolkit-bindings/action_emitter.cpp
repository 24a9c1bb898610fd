/*
 * Logs a warning whenever a full invocation backlog drops its oldest intent.
 */
#include "toolkit-bindings/action_emitter.hpp"

#include "log/log.hpp"

namespace toolkit::detail {

void warn_backlog_eviction() {
    mirn::log::warn("control invocation backlog full; evicting oldest intent");
}

}  // namespace toolkit::detail
