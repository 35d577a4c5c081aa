#include "ConverterAddress.h"

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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

// The address a text gives, and for one the bus does not take whole, from what.
QString Gives(const std::string& text) {
  const std::optional<int32_t> value = HexAddress(text);
  if (!value) return AddressInHex(static_cast<uint8_t>(kDefaultConverterAddr));
  const QString address = AddressInHex(static_cast<uint8_t>(*value & 0xFF));
  if (*value <= 0xFF) return address;
  return address + ", das untere Byte von " + QString::fromStdString(text);
}

QString NotHex(const std::string& text) {
  if (text.empty()) return "das Feld ist leer";
  return "„" + QString::fromStdString(text) + "“ ist keine Hex-Adresse";
}

}  // namespace

int32_t ConverterAddressFromText(std::string_view text) {
  return HexAddress(text).value_or(kDefaultConverterAddr);
}

QString AddressInHex(uint8_t address) {
  return QString("%1").arg(address, 2, 16, QChar('0')).toUpper();
}

QStringList ConverterAddressLines(const std::optional<std::string>& reset_text,
                                  const std::string& typed) {
  QStringList lines;
  if (!reset_text) {
    lines << "Gelesen wird Adresse 00, bis zum ersten Reset";
  } else if (HexAddress(*reset_text)) {
    lines << "Gelesen wird Adresse " + Gives(*reset_text);
  } else {
    lines << "Gelesen wird Adresse " + Gives(*reset_text) + ": " + NotHex(*reset_text);
  }
  if (reset_text == typed) return lines;
  if (HexAddress(typed)) {
    lines << "ab dem nächsten Reset " + Gives(typed);
  } else {
    lines << NotHex(typed) + ": ab dem nächsten Reset " + Gives(typed);
  }
  return lines;
}
