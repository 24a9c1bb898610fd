/*
 * Installs libcurl's allocation callbacks once per process. Allocations go straight to malloc,
 * calloc and strdup's equivalent, while every free, and every realloc of an existing block, wipes
 * the old block over its whole usable size before releasing it.
 */
#include "net/curl_setup.hpp"

#include <curl/curl.h>
#include <malloc.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace mirn::net::detail {
namespace {

void wiping_free(void* block) {
    if (block != nullptr) {
        // malloc_usable_size may exceed the size first asked for, so the wipe also covers the
        // slack.
        explicit_bzero(block, malloc_usable_size(block));
        std::free(block);
    }
}

void* plain_malloc(std::size_t size) { return std::malloc(size); }

void* plain_calloc(std::size_t count, std::size_t size) { return std::calloc(count, size); }

// Moves to a fresh block so that the old one is wiped rather than left behind by realloc.
void* wiping_realloc(void* block, std::size_t size) {
    if (block == nullptr) {
        return std::malloc(size);
    }
    if (size == 0) {
        wiping_free(block);
        return nullptr;
    }
    void* moved = std::malloc(size);
    if (moved == nullptr) {
        return nullptr;
    }
    // The block is never resized in place: shrinking from 16 usable bytes to 4 copies 4 bytes,
    // then wipes all 16 old ones.
    std::memcpy(moved, block, std::min(size, malloc_usable_size(block)));
    wiping_free(block);
    return moved;
}

char* plain_strdup(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

}  // namespace

void ensure_curl_initialised() {
    static std::once_flag once;
    // Concurrent first callers wait until this single initialisation finishes.
    std::call_once(once, [] {
        curl_global_init_mem(CURL_GLOBAL_DEFAULT, plain_malloc, wiping_free, wiping_realloc,
                             plain_strdup, plain_calloc);
    });
}

}  // namespace mirn::net::detail
