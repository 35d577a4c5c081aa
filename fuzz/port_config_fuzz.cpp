// Any bytes as the port map file: no crash, no undefined behaviour, and what it maps is what a
// port can be opened on: ports 1 to 255, each on a value with no control character and no
// blank at either end; the lines it calls bad are lines of the text, in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "PortConfig.h"

namespace {

bool Usable(const std::string& value) {
  return !value.empty() && value.front() != ' ' && value.back() != ' ' &&
         std::ranges::none_of(value, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const hardware::PortConfigText parsed = hardware::ParsePortConfig(text);
  for (const auto& [port, value] : parsed.ports) {
    if (port < 1 || port > 255 || !Usable(value)) std::abort();
  }
  const auto lines = std::ranges::count(text, '\n') + (text.ends_with('\n') ? 0 : 1);
  int before = 0;
  for (const int number : parsed.bad_lines) {
    if (number <= before || number > lines) std::abort();
    before = number;
  }
  return 0;
}
