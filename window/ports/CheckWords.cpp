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
     "beide Leitungen bleiben tief: nichts ist angeschlossen, oder das Interface hat keinen Strom"},
    {"SCL not low  SDA not low  ",
     "beide Leitungen bleiben hoch: die Drähte folgen RTS und DTR nicht, das Interface ist also "
     "nicht an diesem Anschluss oder treibt den Bus nicht"},
};

constexpr Words kPhrases[] = {
    {"SCL not low  ", "SCL bleibt hoch, wenn RTS ihn herunterzieht"},
    {"SDA not low  ", "SDA bleibt hoch, wenn DTR ihn herunterzieht"},
    {"SCL not high ",
     "SCL bleibt tief, wenn RTS ihn freigibt (ein Draht wird tief gehalten, oder DCD ist nicht "
     "angeschlossen)"},
    {"SDA not high ",
     "SDA bleibt tief, wenn DTR ihn freigibt (ein Draht wird tief gehalten, oder CTS ist nicht "
     "angeschlossen)"},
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
