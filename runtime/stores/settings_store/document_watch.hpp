#pragma once

// Whether the settings document changed since a page last read it: another program on the same
// home may save it at any moment, and an open page follows what is stored. One watcher thread
// per process looks at the file whenever its folder reports a change (and once a second besides,
// for a folder that is not there yet or a file system that reports nothing), and calls each
// waker when the file is another than before: replaced, written, created or removed.

#include <cstdint>
#include <functional>

namespace mirn::settings_store {

// Starts the watcher (once) and has it call `wake` after each change, from its own thread. It
// watches the document at settings_path() as the caller finds it; a later call moves it to the
// path found then. The application starts it; until then the generation stays where it is.
void watch_document(std::function<void()> wake);

// A number that grows with each change of the document seen so far; any thread.
std::uint64_t document_generation();

}  // namespace mirn::settings_store
