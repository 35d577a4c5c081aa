#include "AddressToolTip.h"

#include "ConverterAddress.h"

namespace {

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

QString AddressInHex(uint8_t address) {
  return QString("%1").arg(address, 2, 16, QChar('0')).toUpper();
}

QStringList AddressToolTipLines(const std::optional<std::string>& reset_text,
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
