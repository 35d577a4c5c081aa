// A choice written into any port map file reads back as it was chosen, and every other port
// keeps what the file mapped it to. The bytes are the port, the value up to the first NUL
// (which no accepted value holds), and the file's text after it. Only values that a choice
// in the window accepts are written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "PortConfig.h"
#include "SerialDevices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int port = 1 + data[0] % 255;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t nul = rest.find('\0');
  const std::string value(rest.substr(0, nul));
  const std::string_view text = nul == std::string_view::npos ? "" : rest.substr(nul + 1);
  if (!hardware::WhyRefusedForGood(value).empty()) return 0;

  std::map<int, std::string> expected = hardware::ParsePortConfig(text).ports;
  expected[port] = value;
  if (hardware::ParsePortConfig(hardware::WithPortLine(text, port, value)).ports != expected) {
    std::abort();
  }
  return 0;
}
