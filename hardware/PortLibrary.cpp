#include "PortLibrary.h"

#include "BusSeams.h"

namespace hardware {

PortLibrary::~PortLibrary() {
  ClosePorts();
}

}  // namespace hardware
