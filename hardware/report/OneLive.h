// A part of the port library's run that its room's functions reach without a parameter: one
// lives at a time, from its making to its end. A second one, or a use while none lives, ends
// the process with one line on stderr.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace hardware {

template <class Part>
class OneLive {
 public:
  OneLive(const OneLive&) = delete;
  OneLive& operator=(const OneLive&) = delete;

  static Part& Live() {
    if (live_ == nullptr) End("the port library is used before it is made or after its end");
    return static_cast<Part&>(*live_);
  }

 protected:
  OneLive() {
    if (live_ != nullptr) End("a second port library while one lives");
    live_ = this;
  }
  ~OneLive() { live_ = nullptr; }

 private:
  [[noreturn]] static void End(const char* what) {
    std::fprintf(stderr, "velkor: %s\n", what);
    std::abort();
  }

  static inline OneLive* live_ = nullptr;
};

}  // namespace hardware
