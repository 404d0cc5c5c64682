// heap_watch.h - watches the heap of a test program through its own global
// operator new and delete: which blocks a stretch of code on the test's thread
// made and did not give back, and a call at the moment one given block is
// deleted (on the test's thread).
//
// It replaces the program's operator new and delete, so include it in exactly
// one file of a test program, and only where that is wanted. Outside a watch
// every block goes straight to malloc and free. Blocks made with malloc by C
// libraries are not seen. Depends on the C++ library only.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace heap_watch {

namespace detail {

constexpr std::size_t kMaxBlocks = 1 << 16;
inline void* g_made[kMaxBlocks];
inline std::size_t g_madeCount = 0;
inline bool g_overflow = false;
inline thread_local bool t_watching = false;
inline const void* g_deleteWatched = nullptr;
inline void (*g_onDelete)(void*) = nullptr;
inline void* g_onDeleteContext = nullptr;

inline void Made(void* block) {
  if (!t_watching) return;
  if (g_madeCount == kMaxBlocks) {
    g_overflow = true;
    return;
  }
  g_made[g_madeCount++] = block;
}

inline void Deleted(void* block) {
  if (block == nullptr) return;
  // The hook runs once, on the test's thread only (no lock is taken here).
  if (block == g_deleteWatched && g_onDelete != nullptr) {
    void (*onDelete)(void*) = g_onDelete;
    g_onDelete = nullptr;
    g_deleteWatched = nullptr;
    onDelete(g_onDeleteContext);
  }
  if (!t_watching) return;
  for (std::size_t i = g_madeCount; i > 0; --i) {
    if (g_made[i - 1] == block) {
      g_made[i - 1] = g_made[--g_madeCount];
      return;
    }
  }
}

}  // namespace detail

// Starts noting the blocks that this thread makes from now on.
inline void Start() {
  detail::g_madeCount = 0;
  detail::g_overflow = false;
  detail::t_watching = true;
}

// Stops, and returns how many of the blocks made since Start are still alive
// (all of them, as a failure, when there were too many to note).
inline std::size_t Stop() {
  detail::t_watching = false;
  return detail::g_overflow ? detail::kMaxBlocks : detail::g_madeCount;
}

// Calls onDelete(context) once, inside operator delete, when `block` is given
// back: after its destructor, before its memory is freed. The call must not
// make or free blocks.
inline void OnDelete(const void* block, void (*onDelete)(void*), void* context) {
  detail::g_deleteWatched = block;
  detail::g_onDeleteContext = context;
  detail::g_onDelete = onDelete;
}

}  // namespace heap_watch

// The blocks are malloc's: freeing them with free is what these operators are for.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  heap_watch::detail::Made(block);
  return block;
}

void* operator new[](std::size_t size) { return ::operator new(size); }

// The forms that return null must hand out the same blocks, or a `delete`
// here would free a block another allocator made.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) heap_watch::detail::Made(block);
  return block;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

void operator delete(void* block) noexcept {
  heap_watch::detail::Deleted(block);
  std::free(block);
}

void operator delete[](void* block) noexcept { ::operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { ::operator delete(block); }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
