/*
 * Emits the warning ActionEmitter logs when its full backlog drops the oldest invocation.
 */
#include "toolkit/action_emitter.hpp"

#include "log/log.hpp"

namespace mirn::toolkit::detail {

void warn_backlog_eviction() {
    mirn::log::warn("control invocation backlog full; evicting oldest intent");
}

}  // namespace mirn::toolkit::detail
