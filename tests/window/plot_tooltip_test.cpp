// The text of the plot's tooltip for each kind of column, today and on another day.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>
#include <ostream>
#include <string>

#include "PlotToolTip.h"
#include "SweepRecord.h"
#include "WhenText.h"

namespace {

// Every time in these tests is built in this zone, and the expected texts give its wall-clock
// times.
const QTimeZone kBerlin("Europe/Berlin");
// The sweep start shared by all tests. Cases move "now" off it by seconds or by a day, and only
// the case whose now is kTen.addDays(1) expects the date in the tooltip.
const QDateTime kTen(QDate(2026, 12, 16), QTime(10, 0), kBerlin);

Sample4 Pack(uint8_t ch0, uint8_t ch1, uint8_t ch2, uint8_t ch3) {
  // Channel 0 is the low byte and channel 3 the high one. Shifts bind tighter than |, so each byte
  // is placed before the or: Pack(0, 255, 128, 7) is 0x0780FF00.
  return Sample4{ch0} | Sample4{ch1} << 8 | Sample4{ch2} << 16 | Sample4{ch3} << 24;
}

// The tooltip as it reads: lines, the squares as ■.
QString Plain(QString html) {
  // <br> must become a newline before the tag strip below, which would otherwise delete it and run
  // the lines together.
  html.replace("<br>", "\n").replace("&#9632;", "■");
  // This removes every tag, including the colour spans around the squares, leaving only the text
  // and the characters replaced above.
  return html.remove(QRegularExpression("<[^>]*>"));
}

// A sweep at ten: column -1 read at 10:00:00.120, then 0, 1 and 4 read on time (2 and 3 held),
// 5 with no answer, 7 with no device (6 held), then nothing. Column 0 had its tick's read
// alone, column 1 eleven more between the ticks, column 5 three between that measured.
SweepRecord Sweep() {
  // Start gives the sample before the sweep, all channels 9, which a column held before the first
  // drawn one shows.
  SweepRecord record;
  record.Start(kTen, 0, Pack(9, 9, 9, 9), ReadStatus::kMeasured, 0x90);
  // Reads are 120 ms apart, matching the 120 ms interval the tests pass, plus 5 ms. at(5) is 845
  // ms, still 10:00:00, while at(7) is 1085 ms, which the NoDevice case shows as 10:00:01.
  const auto at = [](int column) { return kTen.addMSecs(120 * (column + 2) + 5); };
  record.Append(-1, at(-1), 0, Pack(1, 1, 1, 1), ReadStatus::kMeasured, 0x90);
  // Min and max equal the value, yet the tooltip still lists them, as MeasuredOnAnotherDay
  // expects, and reads = 1 gives the singular "1 Lesung".
  record.Append(
      0, at(0), 0, Pack(10, 20, 30, 40), ReadStatus::kMeasured, 0x90,
      {.reads = 1, .between = 0, .min = Pack(10, 20, 30, 40), .max = Pack(10, 20, 30, 40)});
  // Column 1's min and max differ from its value in each channel. The Measured case expects each
  // value followed by them, and "12 Lesungen" from reads.
  record.Append(
      1, at(1), 0, Pack(0, 255, 128, 7), ReadStatus::kMeasured, 0x90,
      {.reads = 12, .between = 11, .min = Pack(0, 40, 128, 7), .max = Pack(9, 255, 250, 7)});
  // Column 4 is appended with no stats. Columns 2 and 3, between it and column 1, are held on
  // column 1's read.
  record.Append(4, at(4), 0, Pack(11, 22, 33, 44), ReadStatus::kMeasured, 0x90);
  // This is a no-answer read with 255 in every channel. The NoAnswer case expects no value, only
  // the min and max of the reads, and 0x90 shown as "Adresse 90".
  record.Append(5, at(5), 0, Pack(255, 255, 255, 255), ReadStatus::kNoAnswer, 0x90,
                {.reads = 3, .between = 3, .min = Pack(1, 2, 3, 4), .max = Pack(5, 6, 7, 8)});
  // Value 0 and no stats: the tooltip of column 7 names the missing connection and lists no
  // channels. Column 6 is held on column 5's no-answer read, so it repeats that line only.
  record.Append(7, at(7), 0, 0, ReadStatus::kNoDevice, 0x90);
  return record;
}

// One row of the table: the column hovered, the current time, and the expected plain text in
// UTF-8.
struct Case {
  const char* name;
  int column;
  QDateTime now;
  const char* text;  // empty: no tooltip
};

// This lets gtest print a case by its name in failure messages instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class PlotToolTipTest : public testing::TestWithParam<Case> {};

TEST_P(PlotToolTipTest, SaysWhatTheColumnShows) {
  const Case& c = GetParam();
  // Each case builds a fresh sweep and reads the tooltip at a 120 ms interval, matching the read
  // spacing in Sweep.
  EXPECT_EQ(Plain(PlotToolTip(Sweep(), c.column, 120, c.now)), QString::fromUtf8(c.text));
}

// The last lambda names each instance after Case::name, so those names must be unique and valid
// test identifiers.
INSTANTIATE_TEST_SUITE_P(
    Columns, PlotToolTipTest,
    testing::Values(
        Case{"Measured", 1, kTen.addSecs(30),
             "10:00:00\n■ Kanal 0: 0 (min 0, max 9)\n■ Kanal 1: 255 (min 40, max 255)\n"
             "■ Kanal 2: 128 (min 128, max 250)\n■ Kanal 3: 7 (min 7, max 7)\n12 Lesungen"},
        Case{"MeasuredOnAnotherDay", 0, kTen.addDays(1),
             "16.12.2026 10:00:00\n■ Kanal 0: 10 (min 10, max 10)\n■ Kanal 1: 20 (min 20, max "
             "20)\n■ Kanal 2: 30 (min 30, max 30)\n■ Kanal 3: 40 (min 40, max 40)\n1 Lesung"},
        Case{"Held", 3, kTen,
             "10:00:00 (gehalten)\n■ Kanal 0: 0\n■ Kanal 1: 255\n■ Kanal 2: 128\n"
             "■ Kanal 3: 7"},
        Case{"NoAnswerWithReadsBetweenTheTicks", 5, kTen,
             "10:00:00\nkeine Messung: der Konverter antwortet nicht (Adresse 90)\n"
             "■ Kanal 0: (min 1, max 5)\n■ Kanal 1: (min 2, max 6)\n■ Kanal 2: (min 3, max 7)\n"
             "■ Kanal 3: (min 4, max 8)\n3 Lesungen"},
        Case{"HeldAfterNoAnswer", 6, kTen,
             "10:00:00 (gehalten)\nkeine Messung: der Konverter antwortet nicht (Adresse 90)"},
        Case{"NoDevice", 7, kTen, "10:00:01\nkeine Messung: keine Verbindung zum Gerät"},
        Case{"NotDrawnYet", 8, kTen, ""}, Case{"PastTheLastColumn", 501, kTen, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A held column's time is the one from which a tick falls in it, on the hour with "1 h".
TEST(PlotToolTipHeldTest, AHeldColumnStandsFromItsOwnTime) {
  SweepRecord record;
  record.Start(kTen, 0, Pack(9, 9, 9, 9), ReadStatus::kMeasured, 0x90);
  // This is a single read at 35 s. With 7200 ms columns, column c stands from kTen plus (c + 2)
  // intervals, so column 0 stands from 14.4 s and column 2 from 28.8 s, as the two expectations
  // show.
  record.Append(3, kTen.addSecs(5 * 7), 0, Pack(1, 2, 3, 4), ReadStatus::kMeasured, 0x90);
  // Held before the first drawn sample: the sample before the sweep.
  EXPECT_EQ(Plain(PlotToolTip(record, 0, 7200, kTen)),
            "10:00:14 (gehalten)\n■ Kanal 0: 9\n■ Kanal 1: 9\n■ Kanal 2: 9\n■ Kanal 3: 9");
  // section('\n', 0, 0) keeps only the first line, the time.
  EXPECT_EQ(Plain(PlotToolTip(record, 2, 7200, kTen)).section('\n', 0, 0), "10:00:28 (gehalten)");
}

TEST(PlotToolTipColourTest, EachChannelsSquareHasItsTracesColour) {
  // The raw HTML is checked, not Plain, because the colours live in the markup.
  const QString tip = PlotToolTip(Sweep(), 0, 120, kTen);
  // Each colour only needs to appear before a "Kanal" label; their order is not checked.
  for (const char* colour : {"#000000", "#0000ff", "#ff00ff", "#ff0000"}) {
    EXPECT_TRUE(tip.contains(
        QString("color:%1; background-color:#c0c0c0'>&#9632;</span> Kanal").arg(colour)))
        << colour << ": the square in its colour, framed on any palette";
  }
  // The span must close right after the square, so the value text stays outside the coloured span.
  EXPECT_FALSE(tip.contains("#c0c0c0'>&#9632;</span> Kanal 0: 10</span>"))
      << "the text itself keeps the tooltip's colour";
}

// Until column 0 shows, at two intervals, every column says when it will; once it shows, the
// cursor's text is the tooltip's lines as plain text, the column named first.
TEST(PlotToolTipFirstColumnTest, SaysWhenTheFirstColumnComesThenTheCursorNamesItsColumn) {
  SweepRecord record;
  record.Start(kTen, 0, Pack(9, 9, 9, 9), ReadStatus::kMeasured, 0x90);
  // The first read comes at one interval, 1209.6 s. Column 0 stands at two intervals, 2419.2 s
  // after kTen, which is 10:40:19.
  record.Append(-1, kTen.addMSecs(1209600), 0, Pack(1, 1, 1, 1), ReadStatus::kMeasured, 0x90);
  // With now at 15 s, 2404.2 s remain, shown as 40 min. Column 250 gets this text because column 0
  // has not shown yet.
  EXPECT_EQ(Plain(PlotToolTip(record, 250, 1209600, kTen.addSecs(15))),
            "Die erste Spalte erscheint um 10:40:19, in 40 min");
  EXPECT_EQ(PlotColumnText(record, 0, 1209600, kTen), "") << "no column to name yet";

  // These are the same lines as the tooltip, without squares, after "Spalte" and the column
  // number.
  EXPECT_EQ(PlotColumnText(Sweep(), 1, 120, kTen),
            "Spalte 1, 10:00:00\nKanal 0: 0 (min 0, max 9)\nKanal 1: 255 (min 40, max 255)\n"
            "Kanal 2: 128 (min 128, max 250)\nKanal 3: 7 (min 7, max 7)\n12 Lesungen");
  EXPECT_EQ(PlotColumnText(Sweep(), 5, 120, kTen),
            "Spalte 5, 10:00:00\nkeine Messung: der Konverter antwortet nicht (Adresse 90)\n"
            "Kanal 0: (min 1, max 5)\nKanal 1: (min 2, max 6)\nKanal 2: (min 3, max 7)\n"
            "Kanal 3: (min 4, max 8)\n3 Lesungen");
  EXPECT_EQ(PlotColumnText(Sweep(), 8, 120, kTen), "");
}

struct Span {
  const char* name;
  qint64 ms;  // from now to the time
  const char* text;
};

void PrintTo(const Span& c, std::ostream* os) {
  *os << c.name;
}

class FromNowTest : public testing::TestWithParam<Span> {};

TEST_P(FromNowTest, RoundsToTheUnitOfItsSize) {
  // The time is kTen plus ms and now is kTen, so positive spans read "in" and negative ones "vor".
  EXPECT_EQ(FromNow(kTen.addMSecs(GetParam().ms), kTen), QString::fromUtf8(GetParam().text));
}

// Worked: 2,419,200 ms is 40.32 min, shown as 40 min. 3,600,000 stays 60 min rather than 1 h.
// 126,144,000 ms is 35.04 h, shown as 35 h. 604,800,000 is seven days.
INSTANTIATE_TEST_SUITE_P(Spans, FromNowTest,
                         testing::Values(Span{"Now", 400, "jetzt"},
                                         Span{"Seconds", 89'000, "in 89 s"},
                                         Span{"SecondsAgo", -12'000, "vor 12 s"},
                                         Span{"FirstColumnOf7d", 2'419'200, "in 40 min"},
                                         Span{"OneHour", 3'600'000, "in 60 min"},
                                         Span{"FirstColumnOf365d", 126'144'000, "in 35 h"},
                                         Span{"OneDay", 86'400'000, "in 24 h"},
                                         Span{"SevenDays", 604'800'000, "in 7 Tagen"},
                                         Span{"AYearAgo", -31'536'000'000, "vor 365 Tagen"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FullDateTimeTest, GivesTheDayItsNameInGerman) {
  // 24 December 2026 is a Thursday. The expected text gives weekday and month in German and the
  // time to the second.
  EXPECT_EQ(FullDateTime(QDateTime(QDate(2026, 12, 24), QTime(22, 7, 35), kBerlin)),
            "Donnerstag, 24. Dezember 2026, 22:07:35");
}

}  // namespace
