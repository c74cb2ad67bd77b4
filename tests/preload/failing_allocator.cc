// Preloaded into the real player by the tests, so that memory runs out on
// purpose: once the process has asked for more than
// CELLSHOW_TEST_ALLOCATION_BUDGET bytes in all, every allocation after
// that fails, as on a machine whose memory is used up. Nothing on the way
// from such a failure to the player's stop line may then ask for memory and
// get it; whatever does sees a failure too.
//
// The C allocator's own entry points are wrapped (operator new, the
// exception allocator and stdio all come through them); glibc's
// __libc_* names reach the real allocator underneath.

#include <errno.h>
#include <stddef.h>
#include <stdlib.h>

#include <atomic>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<size_t> g_spent{0};
std::atomic<bool> g_exhausted{false};
size_t g_budget = static_cast<size_t>(-1);

__attribute__((constructor)) void ReadBudget() {
  // getenv asks for no memory.
  if (const char* text = getenv("CELLSHOW_TEST_ALLOCATION_BUDGET")) {
    size_t budget = 0;
    for (; *text >= '0' && *text <= '9'; ++text) budget = budget * 10 + static_cast<size_t>(*text - '0');
    g_budget = budget;
  }
}

// True when this request is refused: the budget is spent, for good.
bool Refused(size_t size) {
  if (g_exhausted.load(std::memory_order_relaxed)) return true;
  if (g_spent.fetch_add(size, std::memory_order_relaxed) + size > g_budget) {
    g_exhausted.store(true, std::memory_order_relaxed);
    return true;
  }
  return false;
}

void* Refuse() {
  errno = ENOMEM;
  return nullptr;
}

}  // namespace

extern "C" {

void* malloc(size_t size) { return Refused(size) ? Refuse() : __libc_malloc(size); }

void* calloc(size_t count, size_t size) {
  return Refused(count * size) ? Refuse() : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  return Refused(size) ? Refuse() : __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
  return Refused(size) ? Refuse() : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

void free(void* block) { __libc_free(block); }

}  // extern "C"
