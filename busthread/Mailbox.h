// A queue from one thread to another: any thread puts in, in order; the other takes out, one
// at a time, and may wait for the next. Closing drops what is still in it.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
class Mailbox {
 public:
  void Put(T item) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      items_.push_back(std::move(item));
    }
    arrived_.notify_one();
  }

  // The oldest item, waiting for one while the mailbox is empty; nothing once it is closed.
  std::optional<T> Wait() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return closed_ || !items_.empty(); });
    return TakeLocked();
  }

  // The oldest item, or nothing when there is none; never waits.
  std::optional<T> Take() {
    std::lock_guard lock(mutex_);
    return TakeLocked();
  }

  bool Empty() {
    std::lock_guard lock(mutex_);
    return items_.empty();
  }

  // What is in it is dropped, and so is all that is put in later; a waiting Wait returns.
  // The dropped items are destroyed on the thread that closes.
  void Close() {
    std::deque<T> dropped;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      dropped.swap(items_);
    }
    arrived_.notify_all();
  }

 private:
  std::optional<T> TakeLocked() {
    if (items_.empty()) return std::nullopt;
    std::optional<T> item(std::move(items_.front()));
    items_.pop_front();
    return item;
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<T> items_;
  bool closed_ = false;
};
