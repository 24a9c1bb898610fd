#include "ui/window/page_toucher.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace mirn::ui::window {
namespace {

void touch(unsigned char* data, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + size) / page * page;
#ifdef MADV_POPULATE_WRITE
    // One call for the whole buffer where the kernel has it (5.14 on).
    if (last > first &&
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0) {
        return;
    }
#endif
    // Else a write to each page, of the byte already there.
    for (std::size_t at = 0; at < size; at += page) {
        volatile unsigned char* byte = data + at;
        *byte = *byte;
    }
    volatile unsigned char* end = data + size - 1;
    *end = *end;
}

}  // namespace

void PageToucher::start(void* data, std::size_t size) {
    finish();
    if (data == nullptr || size == 0) return;
    try {
        worker_ = std::thread(touch, static_cast<unsigned char*>(data), size);
    } catch (const std::system_error&) {
        // No thread to spare: the first fill touches the pages, as it would have anyway.
    }
}

void PageToucher::finish() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace mirn::ui::window
