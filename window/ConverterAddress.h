// The converter address the user types into the address box, read as hexadecimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What an address text that is not a hexadecimal number becomes.
constexpr int32_t kDefaultConverterAddr = 64;

// A non-empty run of hex digits (either case, leading zeros allowed, nothing else) whose value
// is below 2^31 gives that value; every other text gives kDefaultConverterAddr.
int32_t ConverterAddressFromText(std::string_view text);

// The value of a text that follows that rule, or nothing.
std::optional<int32_t> HexAddress(std::string_view text);
