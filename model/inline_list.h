// inline_list.h - a vector of plain values that keeps its first N elements in
// place and only goes to the heap beyond them.
//
// The model holds millions of short lists (a face's 3 or 4 positions and
// coordinates, a UV entry's 2 values); one heap block for each would cost more
// than everything else the load does, and every byte of the record is a byte
// of fresh memory the load must fault in. So the record is as small as it can
// be: a 4-byte size word (its top bit says "on the heap") and the in-place
// storage, which holds the heap pointer once the list has moved out; a heap
// block keeps its capacity just before its elements. Behaves as a value like
// std::vector: copy copies, move moves, at() throws std::out_of_range. Only for
// trivially copyable element types. Depends on the C++ library only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

template <typename T, std::uint32_t N>
class InlineList {
  static_assert(std::is_trivially_copyable<T>::value, "plain values only");
  static_assert(N > 0 && sizeof(T) * N >= sizeof(T*), "the in-place storage must hold the heap pointer");
  static_assert(alignof(T) <= alignof(std::max_align_t), "heap blocks are max_align_t aligned");

 public:
  InlineList() = default;
  InlineList(std::initializer_list<T> values) {
    reserve(values.size());
    for (const T& value : values) push_back(value);
  }
  InlineList(const InlineList& other) { CopyFrom(other); }
  InlineList(InlineList&& other) noexcept { MoveFrom(other); }
  InlineList& operator=(const InlineList& other) {
    if (this != &other) {
      Release();
      CopyFrom(other);
    }
    return *this;
  }
  InlineList& operator=(InlineList&& other) noexcept {
    if (this != &other) {
      Release();
      MoveFrom(other);
    }
    return *this;
  }
  ~InlineList() { Release(); }

  std::size_t size() const { return word_ & kSizeMask; }
  bool empty() const { return size() == 0; }
  T* data() { return OnHeap() ? Heap() : store_.local; }
  const T* data() const { return OnHeap() ? Heap() : store_.local; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }
  const T& at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("InlineList::at");
    return data()[i];
  }
  std::size_t capacity() const { return OnHeap() ? HeapCapacity(Heap()) : N; }

  void reserve(std::size_t wanted) {
    if (wanted <= capacity()) return;
    if (wanted > kSizeMask) throw std::length_error("InlineList too long");
    if (wanted > (SIZE_MAX - kPrefix) / sizeof(T)) throw std::bad_alloc();
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + wanted * sizeof(T)));
    if (block == nullptr) throw std::bad_alloc();
    const auto capacityWord = static_cast<std::uint32_t>(wanted);
    std::memcpy(block, &capacityWord, sizeof capacityWord);
    T* grown = reinterpret_cast<T*>(block + kPrefix);
    const std::size_t count = size();
    if (count > 0) std::memcpy(static_cast<void*>(grown), data(), count * sizeof(T));
    if (OnHeap()) FreeHeap(Heap());
    std::memcpy(store_.pointer, &grown, sizeof grown);
    word_ = static_cast<std::uint32_t>(count) | kHeapBit;
  }
  void push_back(const T& value) {
    const std::size_t count = size();
    if (!OnHeap()) {
      if (count < N) {
        store_.local[count] = value;
        ++word_;
        return;
      }
    } else if (count < HeapCapacity(Heap())) {
      Heap()[count] = value;
      ++word_;
      return;
    }
    reserve(count * 2);
    Heap()[count] = value;
    ++word_;
  }
  void clear() { word_ &= kHeapBit; }

  friend bool operator==(const InlineList& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), Same);
  }
  friend bool operator==(const InlineList& a, const InlineList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), Same);
  }

 private:
  static constexpr std::uint32_t kHeapBit = 0x80000000u;
  static constexpr std::uint32_t kSizeMask = 0x7FFFFFFFu;
  // Room before a heap block's elements for its capacity; keeps them aligned.
  static constexpr std::size_t kPrefix = alignof(std::max_align_t);

  static bool Same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
  bool OnHeap() const { return (word_ & kHeapBit) != 0; }
  T* Heap() const {
    T* heap;
    std::memcpy(&heap, store_.pointer, sizeof heap);
    return heap;
  }
  static std::size_t HeapCapacity(const T* heap) {
    std::uint32_t capacityWord;
    std::memcpy(&capacityWord, reinterpret_cast<const unsigned char*>(heap) - kPrefix, sizeof capacityWord);
    return capacityWord;
  }
  static void FreeHeap(T* heap) { std::free(reinterpret_cast<unsigned char*>(heap) - kPrefix); }
  void Release() {
    if (OnHeap()) FreeHeap(Heap());
    word_ = 0;
  }
  void CopyFrom(const InlineList& other) {
    const std::size_t count = other.size();
    reserve(count);
    if (count > 0) std::memcpy(static_cast<void*>(data()), other.data(), count * sizeof(T));
    word_ = (word_ & kHeapBit) | static_cast<std::uint32_t>(count);
  }
  void MoveFrom(InlineList& other) {
    word_ = other.word_;
    std::memcpy(&store_, &other.store_, sizeof store_);
    other.word_ = 0;
  }

  std::uint32_t word_ = 0;  // the size; kHeapBit while the elements are on the heap
  union Store {
    T local[N];
    unsigned char pointer[sizeof(T*)];  // the heap block's elements, stored unaligned
  } store_;
};
