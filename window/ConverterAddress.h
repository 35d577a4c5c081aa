// The converter address the user types into the address box, read as hexadecimal, and what the
// box's tooltip says about it.
#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What an address text that is not a hexadecimal number becomes.
constexpr int32_t kDefaultConverterAddr = 64;

// A non-empty run of hex digits (either case, leading zeros allowed, nothing else) whose value
// is below 2^31 gives that value; every other text gives kDefaultConverterAddr.
int32_t ConverterAddressFromText(std::string_view text);

// The address read now, from the text at the last Reset (nothing before the first, when 0 is
// read), and, when the box's text differs from it, what that becomes at the next Reset and why:
// "„zz“ ist keine Hex-Adresse: ab dem nächsten Reset 40". Plain lines.
QStringList ConverterAddressLines(const std::optional<std::string>& reset_text,
                                  const std::string& typed);

// The address the bus asks, its low byte, as the box takes it: "40".
QString AddressInHex(uint8_t address);
