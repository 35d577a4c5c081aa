/*
 * Formats numbers for report texts with std::to_chars, so no figure depends on the locale, and
 * tells which reports the port log keeps apart.
 */
#include "ReportKinds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace hardware {

namespace report {

std::string UsbId(uint16_t product_id, uint16_t bcd_device) {
  char text[40];
  std::snprintf(text, sizeof text, "0403:%04x, bcdDevice 0x%04x", unsigned{product_id},
                unsigned{bcd_device});
  return text;
}

// Two significant digits, never with an exponent: 650, 12, 0.65. std::to_chars, unlike printf,
// never takes the decimal point from the locale.
std::string TwoDigitsOf(double value, char point) {
  // Rounds to two significant digits through scientific form, then prints fixed with 1 - magnitude
  // decimals: 649.7 gives "6.5e+02", then 650, magnitude 2, 0 decimals, "650"; 0.5 prints "0.50",
  // trimmed to "0.5".
  char text[64];
  std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 1);
  double rounded = 0;
  std::from_chars(text, written.ptr, rounded);
  const int magnitude =
      rounded == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::abs(rounded))));
  written = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed,
                          std::max(0, 1 - magnitude));
  std::string number(text, written.ptr);
  if (number.find('.') != std::string::npos) {
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
  }
  std::ranges::replace(number, '.', point);
  return number;
}

MsFigure MsFigureOf(double us, char point) {
  // Under 10 us is shown as under 0.01 ms; below 10 ms two significant digits; from 10 ms on,
  // whole milliseconds, e.g. 25400 us gives "25".
  if (us < 10) return {.under = true, .number = std::string("0") + point + "01"};
  if (us < 10'000) return {.under = false, .number = TwoDigitsOf(us / 1000, point)};
  char text[32];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, us / 1000, std::chars_format::fixed, 0);
  return {.under = false, .number = std::string(text, written.ptr)};
}

}  // namespace report

bool IsLoss(const PortReport& report) {
  return std::holds_alternative<report::Lost>(report.kind);
}

bool IsReadCost(const PortReport& report) {
  return std::holds_alternative<report::ReadCost>(report.kind) ||
         std::holds_alternative<report::BatchedReadCost>(report.kind);
}

}  // namespace hardware
