// The entry of the Settings application: hands the launch descriptor to the toolkit, which owns
// the process, the window and the loop from then on.
#include <malloc.h>

#include "app/launch.hpp"

int main() {
    // One heap for every thread, set before the first thread starts. The window runs many
    // short-lived workers (readers of services, savers, jobs), and the C library gives each its
    // own heap that keeps what it freed: a page over 10,000 printers or devices held some 20 MB
    // of such freed memory beyond its 80 MB bound. The workers spend their time waiting on
    // services, not allocating, so sharing one heap costs them nothing that shows.
    mallopt(M_ARENA_MAX, 1);
    mirn::ui::launch::run_or_exit(settings::settings_launch_descriptor());
}
