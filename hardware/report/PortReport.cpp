/*
 * Prints each report's English line on stderr, then files its kind in the port log; Printable
 * escapes the path for the line.
 */
#include "PortReport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "EnglishReport.h"
#include "PortLog.h"

namespace hardware {

namespace {

std::string Printable(const std::string& text) {
  std::string shown;
  for (const unsigned char c : text) {
    // The backslash is escaped too, so a path's literal "\x0a" reads "\x5cx0a" and cannot pass for
    // an escaped line break; escaped[5] holds \, x, two hex digits and the terminator.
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

void Report(int port, const std::string& path, report::Kind kind) {
  PortReport said{std::move(kind)};
  std::fprintf(stderr, "%s\n", PortLineText(port, path, EnglishText(said, port)).c_str());
  KeepPortLine(port, path, std::move(said));
}

void ReportGeneral(report::Kind kind) {
  PortReport said{std::move(kind)};
  std::fprintf(stderr, "%s\n", EnglishText(said, 0).c_str());
  KeepPortLine(0, "", std::move(said));
}

}  // namespace hardware
