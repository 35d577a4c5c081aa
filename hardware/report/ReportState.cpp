/*
 * Tracks the one live ReportState in a file-scope pointer, which the constructor sets, the
 * destructor clears and Reports() returns.
 */
#include "ReportState.h"

#include <cstdio>
#include <cstdlib>

namespace hardware {

namespace {

ReportState* in_use = nullptr;

}  // namespace

ReportState::ReportState() {
  if (in_use != nullptr) {
    std::fprintf(stderr, "velkor: a second port library while one lives\n");
    std::abort();
  }
  in_use = this;
}

ReportState::~ReportState() {
  in_use = nullptr;
}

ReportState& Reports() {
  // The pointer is null before construction and after destruction, so either misuse aborts here.
  if (in_use == nullptr) {
    std::fprintf(stderr, "velkor: the port library is used before it is made or after its end\n");
    std::abort();
  }
  return *in_use;
}

}  // namespace hardware
