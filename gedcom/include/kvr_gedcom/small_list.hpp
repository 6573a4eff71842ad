// A list that keeps its first element in place. Nearly every person of a tree has one name, is
// a child in one family and a spouse in one: a heap block for each of those lists would cost
// more than the element it holds, many times over in a large tree. Beyond one element the list
// moves to the heap and grows as std::vector does. It reads and changes as a std::vector.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace kvr_gedcom {

template <typename T>
class SmallList {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  SmallList() noexcept {}
  SmallList(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
  SmallList(const std::vector<T>& items) { assign(items.begin(), items.end()); }  // NOLINT
  SmallList(const SmallList& other) { assign(other.begin(), other.end()); }
  SmallList(SmallList&& other) noexcept { take(other); }
  SmallList& operator=(const SmallList& other) {
    if (this != &other) {
      clear();
      assign(other.begin(), other.end());
    }
    return *this;
  }
  SmallList& operator=(SmallList&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~SmallList() { release(); }

  T* data() noexcept { return on_heap() ? many_ : &one_; }
  const T* data() const noexcept { return on_heap() ? many_ : &one_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size_; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size_; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }

  // By value: the item may be an element of this list, which growing would move.
  void push_back(T item) {
    if (size_ == capacity_) grow(2 * capacity_);
    std::construct_at(data() + size_, std::move(item));
    ++size_;
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    push_back(T(std::forward<Args>(args)...));
    return back();
  }
  iterator erase(const_iterator position) {
    T* at = data() + (position - data());
    std::move(at + 1, end(), at);
    std::destroy_at(data() + size_ - 1);
    --size_;
    return at;
  }
  void resize(std::size_t n) {
    while (size_ > n) std::destroy_at(data() + --size_);
    while (size_ < n) emplace_back();
  }
  void reserve(std::size_t n) {
    if (n > capacity_) grow(n);
  }
  void clear() noexcept {
    std::destroy(begin(), end());
    size_ = 0;
  }

  // As std::erase_if for a vector: removes the elements that `pred` accepts, keeping the order.
  template <typename Pred>
  friend std::size_t erase_if(SmallList& list, Pred pred) {
    T* kept = std::remove_if(list.begin(), list.end(), pred);
    const std::size_t removed = static_cast<std::size_t>(list.end() - kept);
    list.resize(list.size() - removed);
    return removed;
  }

  friend bool operator==(const SmallList& a, const SmallList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const SmallList& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bool on_heap() const noexcept { return capacity_ > 1; }

  template <typename It>
  void assign(It first, It last) {
    reserve(static_cast<std::size_t>(last - first));
    for (; first != last; ++first) push_back(*first);
  }

  void grow(std::size_t capacity) {
    T* fresh = std::allocator<T>().allocate(capacity);
    std::uninitialized_move(begin(), end(), fresh);
    std::destroy(begin(), end());
    if (on_heap()) std::allocator<T>().deallocate(many_, capacity_);
    many_ = fresh;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }

  // Leaves the list empty, its storage given back.
  void release() noexcept {
    clear();
    if (on_heap()) std::allocator<T>().deallocate(many_, capacity_);
    capacity_ = 1;
  }

  // Takes the elements of `other`, which is left empty; this list holds none.
  void take(SmallList& other) noexcept {
    if (other.on_heap()) {
      many_ = other.many_;
      capacity_ = other.capacity_;
      size_ = other.size_;
      other.capacity_ = 1;
    } else if (other.size_ == 1) {
      std::construct_at(&one_, std::move(other.one_));
      std::destroy_at(&other.one_);
      size_ = 1;
    }
    other.size_ = 0;
  }

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 1;  // 1: the place inside the list
  union {
    T one_;
    T* many_;
  };
};

}  // namespace kvr_gedcom
