/*
 * Allocates and frees the heap blocks behind the secret types, and lets test recorders see each
 * block as it is given back. allocate_block makes sure libsodium is initialised, then takes memory
 * from operator new. release_block zero-fills the block with sodium_memzero, reports it to every
 * live ReleaseRecorderForTesting, and only then deletes it. Recorders add and remove themselves in
 * a mutex-guarded list, and an atomic count lets release_block skip that mutex entirely when no
 * recorder exists.
 */
#include "secret/memory.hpp"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "secret/release_recorder.hpp"

namespace mirn::secret {
namespace {

// A function-local static, so sodium_init runs once, on the first call; the language makes that
// first initialisation thread-safe.
void ensure_sodium() noexcept {
    // sodium_init is safe to call from any thread; its result only matters for the random and
    // crypto functions, and the wiping calls used here work either way.
    [[maybe_unused]] static const int initialised = sodium_init();
}

std::mutex recorders_mutex;
std::vector<ReleaseRecorderForTesting*> recorders;  // guarded by recorders_mutex
// Kept equal to recorders.size(), so release_block can test for recorders without taking
// recorders_mutex.
std::atomic<int> recorder_count{0};

}  // namespace

namespace detail {

char* allocate_block(std::size_t bytes) {
    ensure_sodium();
    return static_cast<char*>(::operator new(bytes));
}

void release_block(char* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    wipe(block, bytes);
    // With no recorder alive this is the whole cost of recording: one atomic load, no lock.
    if (recorder_count.load(std::memory_order_acquire) > 0) {
        // Called after the wipe, so all_zero shows whether the wipe covered every byte.
        ReleaseRecorderForTesting::notify(block, bytes);
    }
    ::operator delete(block);
}

void wipe(void* bytes, std::size_t count) noexcept {
    // A string that never allocated passes a null block with count 0, so zero counts must skip the
    // call.
    if (count > 0) sodium_memzero(bytes, count);
}

bool equal_constant_time(const void* a, const void* b, std::size_t count) noexcept {
    ensure_sodium();
    // sodium_memcmp answers 0 when the bytes match, in time that depends on count and not on where
    // they differ; count 0 is equal without touching either pointer.
    return count == 0 || sodium_memcmp(a, b, count) == 0;
}

}  // namespace detail

ReleaseRecorderForTesting::ReleaseRecorderForTesting() {
    std::lock_guard lock(recorders_mutex);
    recorders.push_back(this);
    recorder_count.fetch_add(1, std::memory_order_release);
}

ReleaseRecorderForTesting::~ReleaseRecorderForTesting() {
    std::lock_guard lock(recorders_mutex);
    std::erase(recorders, this);
    recorder_count.fetch_sub(1, std::memory_order_release);
}

std::vector<ReleaseRecorderForTesting::Release> ReleaseRecorderForTesting::releases() const {
    std::lock_guard lock(recorders_mutex);
    // A copy taken under the lock, so the caller can read it while notify keeps appending.
    return releases_;
}

std::optional<ReleaseRecorderForTesting::Release> ReleaseRecorderForTesting::find(
    std::uintptr_t address) const {
    std::lock_guard lock(recorders_mutex);
    auto it = std::ranges::find(releases_, address, &Release::address);
    if (it == releases_.end()) return std::nullopt;
    return *it;
}

void ReleaseRecorderForTesting::notify(const char* block, std::size_t size) noexcept {
    // Computed once, before locking, and shared by every recorder.
    const bool all_zero = std::all_of(block, block + size, [](char c) { return c == 0; });
    std::lock_guard lock(recorders_mutex);
    for (ReleaseRecorderForTesting* recorder : recorders) {
        // push_back may throw std::bad_alloc, and notify is noexcept.
        try {
            recorder->releases_.push_back(
                {reinterpret_cast<std::uintptr_t>(block), size, all_zero});
        } catch (const std::bad_alloc&) {
            // A test recorder that cannot grow misses this release; the wipe already happened.
        }
    }
}

}  // namespace mirn::secret
