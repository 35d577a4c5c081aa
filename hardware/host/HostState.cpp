/*
 * Keeps one live HostState for Host() to return; making a second one, or calling Host() with none
 * alive, ends the process.
 */
#include "HostState.h"

#include <cstdio>
#include <cstdlib>

namespace hardware {

namespace {

HostState* in_use = nullptr;

}  // namespace

HostState::HostState() {
  if (in_use != nullptr) {
    std::fprintf(stderr, "velkor: a second port library while one lives\n");
    std::abort();
  }
  in_use = this;
}

HostState::~HostState() {
  // Frees the slot so that a later HostState can be made.
  in_use = nullptr;
}

HostState& Host() {
  if (in_use == nullptr) {
    std::fprintf(stderr, "velkor: the port library is used before it is made or after its end\n");
    std::abort();
  }
  return *in_use;
}

}  // namespace hardware
