// inline_list.h - a vector of plain values that keeps its first N elements in
// place and only goes to the heap beyond them.
//
// The model holds millions of short lists (a face's 3 or 4 positions and
// coordinates, a UV entry's 2 values); one heap block for each would cost more
// than everything else the load does. Behaves as a value like std::vector: copy
// copies, move moves, at() throws std::out_of_range. Only for trivially
// copyable element types. Depends on the C++ library only.
#pragma once

#include <algorithm>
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

 public:
  InlineList() = default;
  InlineList(std::initializer_list<T> values) {
    reserve(static_cast<std::uint32_t>(values.size()));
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

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return capacity_ > N ? store_.heap : store_.local; }
  const T* data() const { return capacity_ > N ? store_.heap : store_.local; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }
  const T& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("InlineList::at");
    return data()[i];
  }

  void reserve(std::size_t wanted) {
    if (wanted <= capacity_) return;
    if (wanted > UINT32_MAX) throw std::length_error("InlineList too long");
    T* grown = static_cast<T*>(std::malloc(wanted * sizeof(T)));
    if (grown == nullptr) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(grown, data(), size_ * sizeof(T));
    if (capacity_ > N) std::free(store_.heap);
    store_.heap = grown;
    capacity_ = static_cast<std::uint32_t>(wanted);
  }
  void push_back(const T& value) {
    if (size_ == capacity_) reserve(capacity_ * std::size_t{2});
    data()[size_++] = value;
  }
  void clear() { size_ = 0; }

  friend bool operator==(const InlineList& a, const std::vector<T>& b) {
    return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin(), Same);
  }
  friend bool operator==(const InlineList& a, const InlineList& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin(), Same);
  }

 private:
  static bool Same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
  void Release() {
    if (capacity_ > N) std::free(store_.heap);
    size_ = 0;
    capacity_ = N;
  }
  void CopyFrom(const InlineList& other) {
    reserve(other.size_);
    if (other.size_ > 0) std::memcpy(data(), other.data(), other.size_ * sizeof(T));
    size_ = other.size_;
  }
  void MoveFrom(InlineList& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    std::memcpy(&store_, &other.store_, sizeof store_);
    other.size_ = 0;
    other.capacity_ = N;
  }

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = N;
  union Store {
    T local[N];
    T* heap;
  } store_;
};
