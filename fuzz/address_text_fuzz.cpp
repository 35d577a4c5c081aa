// Any bytes as the text of the address box: no crash, no undefined behaviour, and every text
// either follows the address rule, and gives its value, or gives the default.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ConverterAddress.h"

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The rule worked out another way: digits after the leading zeros, at most eight of them.
bool FollowsRule(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsHexDigit(c)) return false;
  }
  const size_t first = text.find_first_not_of('0');
  const std::string_view significant = first == std::string_view::npos ? "" : text.substr(first);
  if (significant.size() > 8) return false;
  value = significant.empty() ? 0 : std::strtoull(std::string(significant).c_str(), nullptr, 16);
  return value < (uint64_t{1} << 31);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int32_t address = ConverterAddressFromText(text);
  uint64_t value = 0;
  const int64_t expected = FollowsRule(text, value) ? static_cast<int64_t>(value) : 64;
  if (address != expected) std::abort();
  return 0;
}
