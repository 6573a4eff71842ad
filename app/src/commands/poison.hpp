// A value behind a mutex that remembers a holder that failed.
//
// C++ mutexes stay usable after an exception leaves a locked region, so the value may be left
// half-changed with nobody told. `Poisonable<T>` marks itself poisoned when a `Locked` guard is
// destroyed by an exception unwinding past it; the mark is never cleared, and later lockers
// see it through `Locked::poisoned()` and decide themselves whether to touch the value.
// Safe to share across threads; a `Locked` must stay on the thread that made it.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace kivora_app {

template <typename T>
class Poisonable;

template <typename T>
class [[nodiscard]] Locked {
 public:
  Locked(Locked&& other) noexcept
      : owner_(std::exchange(other.owner_, nullptr)),
        lock_(std::move(other.lock_)),
        exceptions_(other.exceptions_) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  Locked& operator=(Locked&&) = delete;
  ~Locked() {
    if (owner_ != nullptr && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) {
      owner_->poison();
    }
  }

  bool poisoned() const { return owner_->poisoned(); }
  T& operator*() { return owner_->value_; }
  T* operator->() { return &owner_->value_; }

 private:
  friend class Poisonable<T>;
  Locked(Poisonable<T>& owner, std::unique_lock<std::mutex> lock)
      : owner_(&owner), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}

  Poisonable<T>* owner_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

template <typename T>
class Poisonable {
 public:
  Poisonable() = default;
  explicit Poisonable(T value) : value_(std::move(value)) {}
  Poisonable(const Poisonable&) = delete;
  Poisonable& operator=(const Poisonable&) = delete;

  // Waits for the lock; the guard tells whether an earlier holder failed.
  Locked<T> lock() { return Locked<T>(*this, std::unique_lock(mutex_)); }
  // The guard, or nothing at once when another thread holds the lock.
  std::optional<Locked<T>> try_lock() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    return Locked<T>(*this, std::move(lock));
  }

  bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }
  void poison() { poisoned_.store(true, std::memory_order_release); }

 private:
  friend class Locked<T>;
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace kivora_app
