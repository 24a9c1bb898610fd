// The entry of the Settings application: hands the launch descriptor to the toolkit, which owns
// the process, the window and the loop from then on.
#include "app/launch.hpp"

int main() { mirn::ui::launch::run_or_exit(settings::settings_launch_descriptor()); }
