// allocation_meter.cpp - see allocation_meter.h.
#include "tests/support/allocation/allocation_meter.h"

#include <atomic>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define PEL_METER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEL_METER_SANITIZER 1
#endif
#endif

namespace {

// Constant initialisation sets these counters up before any dynamic initialiser runs, so blocks
// allocated during program startup can already be counted. Every access is relaxed, since only the
// numbers themselves are shared.
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};
std::atomic<long long> g_base{0};

void Add(std::size_t bytes) {
  // fetch_add returns the total before this block, so the size is added again to get the total
  // that includes it.
  const long long now = g_live.fetch_add(static_cast<long long>(bytes), std::memory_order_relaxed) +
                        static_cast<long long>(bytes);
  long long peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has recorded one at least as high.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Remove(std::size_t bytes) { g_live.fetch_sub(static_cast<long long>(bytes), std::memory_order_relaxed); }

}  // namespace

#if defined(PEL_METER_SANITIZER)

// The sanitizers' runtime (GCC's and clang's alike) answers these; GCC ships
// no header for them.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                             void (*onFree)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}

namespace {

void OnMalloc(const volatile void*, std::size_t size) { Add(size); }
void OnFree(const volatile void* pointer) {
  if (pointer != nullptr) Remove(__sanitizer_get_allocated_size(pointer));
}

// Blocks made before this initialiser runs were never added, yet freeing them is subtracted, so
// g_live may drop below zero. Measurements survive that because they are differences from g_base.
const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;

}  // namespace

namespace allocation_meter {
bool Counting() { return g_hooked; }
}  // namespace allocation_meter

#elif defined(__GLIBC__)

#include <malloc.h>

// The C library's own entry points, which these stand in front of.
extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);

void* malloc(std::size_t size) {
  void* block = __libc_malloc(size);
  if (block != nullptr) Add(malloc_usable_size(block));
  return block;
}
void free(void* block) {
  // The size must be read before the release, as the pointer may not be queried afterwards.
  if (block != nullptr) Remove(malloc_usable_size(block));
  __libc_free(block);
}
void* calloc(std::size_t count, std::size_t size) {
  void* block = __libc_calloc(count, size);
  if (block != nullptr) Add(malloc_usable_size(block));
  return block;
}
void* realloc(void* old, std::size_t size) {
  // Read now, because a successful realloc may already have released the old block.
  const std::size_t before = old != nullptr ? malloc_usable_size(old) : 0;
  void* block = __libc_realloc(old, size);
  // A failed realloc leaves the old block allocated, so it stays counted. With size 0 glibc frees
  // the old block and returns null, which is not a failure.
  if (block != nullptr || size == 0) Remove(before);
  if (block != nullptr) Add(malloc_usable_size(block));
  return block;
}
void* memalign(std::size_t alignment, std::size_t size) {
  void* block = __libc_memalign(alignment, size);
  if (block != nullptr) Add(malloc_usable_size(block));
  return block;
}
// memalign does the counting, so adding here would count the block twice.
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  // A power of two shares no bit with the number below it: 16 & 15 is 0, while 24 & 23 is 16 and
  // is refused.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* block = memalign(alignment, size);
  if (block == nullptr) return 12;  // ENOMEM
  *out = block;
  return 0;
}
void* valloc(std::size_t size) {
  void* block = __libc_valloc(size);
  if (block != nullptr) Add(malloc_usable_size(block));
  return block;
}
void* pvalloc(std::size_t size) {
  void* block = __libc_pvalloc(size);
  if (block != nullptr) Add(malloc_usable_size(block));
  return block;
}
}

namespace allocation_meter {
bool Counting() { return true; }
}  // namespace allocation_meter

#else

namespace allocation_meter {
bool Counting() { return false; }
}  // namespace allocation_meter

#endif

namespace allocation_meter {

void Start() {
  const long long now = g_live.load(std::memory_order_relaxed);
  g_base.store(now, std::memory_order_relaxed);
  // The peak restarts at the base. With a base of 1000, a peak of 1600 and 900 live now, Peak()
  // gives 600 and Held() gives -100.
  g_peak.store(now, std::memory_order_relaxed);
}

std::size_t Peak() {
  const long long peak = g_peak.load(std::memory_order_relaxed) - g_base.load(std::memory_order_relaxed);
  return peak > 0 ? static_cast<std::size_t>(peak) : 0;
}

long long Held() { return g_live.load(std::memory_order_relaxed) - g_base.load(std::memory_order_relaxed); }

}  // namespace allocation_meter
