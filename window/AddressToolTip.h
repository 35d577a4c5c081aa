// What the window says about the converter address: the address box's tooltip, which says
// which address is read and what the text in the box will give, and the address as shown.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

// The address read now, from the text at the last Reset (nothing before the first, when 0 is
// read), and, when the box's text differs from it, what that becomes at the next Reset and why:
// "„zz“ ist keine Hex-Adresse: ab dem nächsten Reset 40". Plain lines.
QStringList AddressToolTipLines(const std::optional<std::string>& reset_text,
                                const std::string& typed);

// The address the bus asks, its low byte, as the box takes it: "40".
QString AddressInHex(uint8_t address);
