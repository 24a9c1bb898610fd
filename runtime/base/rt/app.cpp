/*
 * A function-local static: built on the first call, destroyed at exit.
 */
#include "rt/app.hpp"

namespace mirn::rt::app {

Runtime& app() {
    static Runtime shared;
    return shared;
}

}  // namespace mirn::rt::app
