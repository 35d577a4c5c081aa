#include "ConverterAddress.h"

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> HexAddress(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // 64 bits hold value * 16 + 15 for any value still below 2^31, so the check never overflows.
  int64_t value = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
    if (value > INT32_MAX) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

int32_t ConverterAddressFromText(std::string_view text) {
  return HexAddress(text).value_or(kDefaultConverterAddr);
}
