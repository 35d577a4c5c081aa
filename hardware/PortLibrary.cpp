#include "PortLibrary.h"

#include <cstdio>
#include <cstdlib>

#include "BusSeams.h"

namespace hardware {

namespace {

PortLibrary* in_use = nullptr;

}  // namespace

PortLibrary::PortLibrary() {
  in_use = this;
}

PortLibrary::~PortLibrary() {
  ClosePorts();
  in_use = nullptr;
}

PortLibrary& Library() {
  if (in_use == nullptr) {
    std::fprintf(stderr, "velkor: the port library is used before it is made or after its end\n");
    std::abort();
  }
  return *in_use;
}

}  // namespace hardware
