#include "CheckWords.h"

#include <string_view>

namespace {

struct Words {
  std::string_view diagnosis;
  std::string_view words;
};

// Whole diagnoses that tell more together than their phrases do one by one.
constexpr Words kWhole[] = {
    {"SCL not high SDA not high ",
     "the lines read low: nothing is connected or the interface has no power"},
    {"SCL not low  SDA not low  ",
     "the lines stay high: the wires do not follow RTS and DTR, so the interface is not on "
     "this port or does not drive the bus"},
};

constexpr Words kPhrases[] = {
    {"SCL not low  ", "SCL stays high when RTS pulls it low"},
    {"SDA not low  ", "SDA stays high when DTR pulls it low"},
    {"SCL not high ", "SCL stays low when RTS releases it (a wire held low, or DCD not connected)"},
    {"SDA not high ", "SDA stays low when DTR releases it (a wire held low, or CTS not connected)"},
};

}  // namespace

std::string CheckInWords(const std::string& diagnosis) {
  for (const Words& whole : kWhole) {
    if (diagnosis == whole.diagnosis) return std::string(whole.words);
  }
  std::string words;
  for (const Words& phrase : kPhrases) {
    if (diagnosis.find(phrase.diagnosis) == std::string::npos) continue;
    if (!words.empty()) words += "; ";
    words += phrase.words;
  }
  return words;
}
