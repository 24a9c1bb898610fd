// The display restore watch: started by the program before it changes the layout of the X
// server, it puts the previous layout back at the deadline if the program no longer can.
#include <vector>

#include "settings_store/hardware/restore_watch.hpp"

int main(int argc, char** argv) {
    const std::vector<const char*> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return mirn::settings_store::hardware::run_restore_watch(arguments);
}
