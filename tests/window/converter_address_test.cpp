/*
 * Table-driven tests of three helpers that the address box, its tooltip and the window list rely
 * on: parsing the box's text into a converter address, the tooltip lines, and the timer interval
 * for each list item. Each test walks an array of cases and streams the input into the failure
 * message, so a failing row names itself.
 */
#include "ConverterAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "AddressToolTip.h"
#include "TimeWindowTable.h"

namespace {

// One row: the box's text and the address that parsing it must give.
struct AddressCase {
  std::string text;
  int32_t address;
};

TEST(ConverterAddressTest, HexTextOrSixtyFour) {
  // Only plain hex digits of either case parse, with any number of leading zeros, up to
  // 0x7FFFFFFF. Blanks, prefixes, signs, values past that limit, an embedded NUL and non-ASCII
  // text all give 64.
  const AddressCase cases[] = {
      {"90", 0x90},
      {"9", 0x09},
      {"ff", 0xFF},
      {"FF", 0xFF},
      {"aB", 0xAB},
      {"0090", 0x90},
      {"00000000000000000000001", 1},
      {"1FF", 0x1FF},  // the tick uses its low byte, 0xFF
      {"7FFFFFFF", 0x7FFFFFFF},
      {"0", 0},
      {"", 64},
      {" 90", 64},
      {"90 ", 64},
      {"0x90", 64},
      {"$90", 64},
      {"-1", 64},
      {"+90", 64},
      {"12G", 64},
      {"80000000", 64},
      {"FFFFFFFF", 64},
      {"123456789ABCDEF0123", 64},
      {std::string("9\0", 2), 64},
      {"\xC3\xA4", 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConverterAddressFromText(c.text), c.address) << "text \"" << c.text << "\"";
  }
}

// The address box's tooltip: the address read since the last Reset, and what the text in the
// box becomes at the next, never silently 40.
TEST(ConverterAddressTest, TheToolTipSaysWhatIsReadAndWhatTheTextWillGive) {
  // reset_text is the text read at the last Reset, or none before the first Reset; typed is what
  // the box holds now.
  struct Case {
    std::optional<std::string> reset_text;
    std::string typed;
    QStringList lines;
  };
  const Case cases[] = {
      {std::nullopt,
       "90",
       {"Gelesen wird Adresse 00, bis zum ersten Reset", "ab dem nächsten Reset 90"}},
      {"90", "90", {"Gelesen wird Adresse 90"}},
      {"90", "9", {"Gelesen wird Adresse 90", "ab dem nächsten Reset 09"}},
      {"90",
       "zz",
       {"Gelesen wird Adresse 90", "„zz“ ist keine Hex-Adresse: ab dem nächsten Reset 40"}},
      {"90", "", {"Gelesen wird Adresse 90", "das Feld ist leer: ab dem nächsten Reset 40"}},
      {"zz", "zz", {"Gelesen wird Adresse 40: „zz“ ist keine Hex-Adresse"}},
      {"0x90",
       "90",
       {"Gelesen wird Adresse 40: „0x90“ ist keine Hex-Adresse", "ab dem nächsten Reset 90"}},
      {"1ff", "1ff", {"Gelesen wird Adresse FF, das untere Byte von 1ff"}},
      {"ab", "ab", {"Gelesen wird Adresse AB"}},
  };
  // Lines are joined with " | " so a mismatch prints the whole tooltip on one line.
  for (const Case& c : cases) {
    EXPECT_EQ(AddressToolTipLines(c.reset_text, c.typed).join(" | ").toStdString(),
              c.lines.join(" | ").toStdString())
        << c.reset_text.value_or("(none)") << " -> " << c.typed;
  }
}

TEST(TimeWindowTableTest, IntervalPerItem) {
  // Item index -> ms: the window's length / 500; nothing selected runs one minute.
  const std::pair<int, int> cases[] = {{-1, 120},    {0, 120},     {1, 1200},
                                       {2, 7200},    {3, 57600},   {4, 172800},
                                       {5, 1209600}, {6, 5356800}, {7, 63072000}};
  // Worked row: item 2, one hour, is 3,600,000 ms / 500 = 7200. Items -1 and 0 both give 60,000 /
  // 500 = 120.
  for (const auto& [item, interval] : cases) {
    EXPECT_EQ(TimeWindowInterval(item), interval) << "item " << item;
  }
}

}  // namespace
