// Any bytes as an OPENCOM mode text: no crash, no undefined behaviour, and a text is taken
// only when it is exactly the mode text of the port it names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PortMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto port = hardware::ParseModeText(text.c_str());
  if (port && text.c_str() != "COM" + std::to_string(*port) + ",9600,8,n,1") std::abort();
  return 0;
}
