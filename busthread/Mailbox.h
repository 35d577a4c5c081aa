// A queue from one thread to another: any thread puts in, in order; the other takes out, one
// at a time. Closing drops what is still in it. Whoever takes waits elsewhere for a wake-up.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
class Mailbox {
 public:
  void Put(T item) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    items_.push_back(std::move(item));
  }

  // The oldest item, or nothing when there is none; never waits.
  std::optional<T> Take() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    std::optional<T> item(std::move(items_.front()));
    items_.pop_front();
    return item;
  }

  bool Empty() {
    std::lock_guard lock(mutex_);
    return items_.empty();
  }

  // What is in it is dropped, and so is all that is put in later. The dropped items are
  // destroyed on the thread that closes, outside the lock.
  void Close() {
    std::deque<T> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(items_);
  }

 private:
  std::mutex mutex_;
  std::deque<T> items_;
  bool closed_ = false;
};
