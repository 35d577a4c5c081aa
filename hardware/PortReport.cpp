#include "PortReport.h"

#include <cstdio>
#include <string>

namespace hardware {

namespace {

std::string Printable(const std::string& text) {
  std::string shown;
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == '\\') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace

void Report(int port, const std::string& path, const std::string& what) {
  std::fprintf(stderr, "COM%d (%s): %s\n", port, Printable(path).c_str(), what.c_str());
}

std::string UseAnother(int port) {
  const std::string name = "HARDWARE_COM" + std::to_string(port);
  return "set " + name + "=/dev/ttyUSB0 (the port the interface is on) or " + name + "=sim";
}

}  // namespace hardware
