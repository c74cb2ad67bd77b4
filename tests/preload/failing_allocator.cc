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
//
// With CELLSHOW_TEST_ALLOCATION_THREAD naming a thread as well, memory runs
// out on that thread alone, and only for C++: the budget counts what that
// thread asks operator new for, and past it operator new throws
// std::bad_alloc there. The C code on the same thread (SDL, Xlib) and every
// other thread still get their memory, so the failure is the one that the
// program's own code meets, where it meets it.

#include <errno.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>

#include <atomic>
#include <new>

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
const char* g_thread = nullptr;  // the one thread that runs out, if named

__attribute__((constructor)) void ReadBudget() {
  // getenv asks for no memory.
  if (const char* text = getenv("CELLSHOW_TEST_ALLOCATION_BUDGET")) {
    size_t budget = 0;
    for (; *text >= '0' && *text <= '9'; ++text) budget = budget * 10 + static_cast<size_t>(*text - '0');
    g_budget = budget;
  }
  if (const char* name = getenv("CELLSHOW_TEST_ALLOCATION_THREAD"); name != nullptr && *name != 0) {
    g_thread = name;
  }
}

// True when this request is refused: the budget is spent, for good.
bool Spent(size_t size) {
  if (g_exhausted.load(std::memory_order_relaxed)) return true;
  if (g_spent.fetch_add(size, std::memory_order_relaxed) + size > g_budget) {
    g_exhausted.store(true, std::memory_order_relaxed);
    return true;
  }
  return false;
}

// A C allocation refused: only when memory runs out everywhere.
bool Refused(size_t size) { return g_thread == nullptr && Spent(size); }

// Whether the calling thread is the one named to run out of memory.
bool OnNamedThread() {
  char name[16] = {};
  if (prctl(PR_GET_NAME, name, 0, 0, 0) != 0) return false;
  return strncmp(name, g_thread, sizeof name - 1) == 0;
}

// A C++ allocation refused on the named thread.
bool RefusedHere(size_t size) { return g_thread != nullptr && OnNamedThread() && Spent(size); }

void* NewOrThrow(size_t size) {
  if (RefusedHere(size)) throw std::bad_alloc();
  for (;;) {
    // Through the wrapper below: without a named thread, it keeps the budget.
    if (void* block = malloc(size == 0 ? 1 : size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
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

// Aligned and nothrow forms are left to the C++ runtime: the program's code
// asks through these.
void* operator new(size_t size) { return NewOrThrow(size); }
void* operator new[](size_t size) { return NewOrThrow(size); }
void operator delete(void* block) noexcept { __libc_free(block); }
void operator delete[](void* block) noexcept { __libc_free(block); }
void operator delete(void* block, size_t) noexcept { __libc_free(block); }
void operator delete[](void* block, size_t) noexcept { __libc_free(block); }
