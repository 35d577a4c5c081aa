#include "PortReport.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "PortLog.h"

namespace hardware {

namespace {

std::string Printable(const std::string& text) {
  std::string shown;
  for (const unsigned char c : text) {
    if (IsControlCharacter(c) || c == '\\') {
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

bool IsControlCharacter(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

bool HasControlCharacters(std::string_view text) {
  return std::ranges::any_of(text, [](unsigned char c) { return IsControlCharacter(c); });
}

std::string PortLineText(int port, const std::string& path, const std::string& what) {
  return "COM" + std::to_string(port) + " (" + Printable(path) + "): " + what;
}

void Report(int port, const std::string& path, const std::string& what) {
  std::string line = PortLineText(port, path, what);
  std::fprintf(stderr, "%s\n", line.c_str());
  KeepPortLine(port, std::move(line), what);
}

void ReportGeneral(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  KeepPortLine(0, line, line);
}

std::string UseAnother(int port) {
  const std::string name = "COM" + std::to_string(port);
  return "right-click " + name + " in the window and choose the device the interface is on, or " +
         "set HARDWARE_" + name + "=/dev/serial/by-id/... (or =sim) before the start";
}

}  // namespace hardware
