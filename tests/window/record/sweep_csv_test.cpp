// The sweep's data file, read back by a strict RFC 4180 reader of our own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Rfc4180.h"
#include "SweepCsv.h"

namespace {

Sample4 Pack(uint8_t ch0, uint8_t ch1, uint8_t ch2, uint8_t ch3) {
  return Sample4{ch0} | Sample4{ch1} << 8 | Sample4{ch2} << 16 | Sample4{ch3} << 24;
}

// 2026-12-16 09:00:00 UTC
constexpr int64_t kNineUtcMs = 1'797'411'600'000;

using fake::ParseRfc4180;
using fake::Rows;

ColumnRange Range(uint32_t reads, Sample4 min, Sample4 max) {
  return ColumnRange{.reads = reads, .between = reads > 0 ? reads - 1 : 0, .min = min, .max = max};
}

// A measurement has its four values and an empty status; a read that is none has no values,
// which a spreadsheet draws as a gap, and says why. Every row ends with its whole milliseconds
// since the sweep's start, past 2^31 in a year's sweep, then its column's measured reads: how
// many, and each channel's lowest and highest, empty with none, there even when the tick's own
// read is no measurement.
TEST(SweepCsvTest, ParsesBackWithTheHeaderTheValuesTheStatusTheElapsedTimeAndTheRange) {
  const std::vector<SweepSample> samples = {
      {0, kNineUtcMs, 3600, Pack(0, 1, 128, 255), ReadStatus::kMeasured, 240'000, 0x90,
       Range(1, Pack(0, 1, 128, 255), Pack(0, 1, 128, 255))},
      {1, kNineUtcMs + 120, 3600, Pack(255, 254, 10, 0), ReadStatus::kMeasured, 360'999, 0x90,
       Range(12, Pack(250, 200, 10, 0), Pack(255, 254, 40, 250))},
      {2, kNineUtcMs + 240, 3600, Pack(255, 255, 255, 255), ReadStatus::kNoAnswer, 480'000, 0x90,
       Range(3, Pack(7, 8, 9, 10), Pack(17, 18, 19, 20))},
      {5, kNineUtcMs + 600, 3600, 0, ReadStatus::kNoDevice, 840'000, 0x90, ColumnRange{}},
      {7, kNineUtcMs + 999, 3600, Pack(9, 99, 199, 200), ReadStatus::kMeasured,
       int64_t{31'535'938'560} * 1000, 0x90,
       Range(630'720, Pack(0, 0, 0, 0), Pack(255, 255, 255, 255))},
  };
  const std::optional<Rows> rows = ParseRfc4180(SweepCsv(samples));
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(*rows,
            (Rows{{"time", "column", "ch0", "ch1", "ch2", "ch3", "status", "elapsed_ms", "reads",
                   "ch0_min", "ch0_max", "ch1_min", "ch1_max", "ch2_min", "ch2_max", "ch3_min",
                   "ch3_max"},
                  {"2026-12-16T10:00:00.000+01:00", "0", "0", "1", "128", "255", "", "240", "1",
                   "0", "0", "1", "1", "128", "128", "255", "255"},
                  {"2026-12-16T10:00:00.120+01:00", "1", "255", "254", "10", "0", "", "360", "12",
                   "250", "255", "200", "254", "10", "40", "0", "250"},
                  {"2026-12-16T10:00:00.240+01:00", "2", "", "", "", "", "no answer", "480", "3",
                   "7", "17", "8", "18", "9", "19", "10", "20"},
                  {"2026-12-16T10:00:00.600+01:00", "5", "", "", "", "", "no device", "840", "0",
                   "", "", "", "", "", "", "", ""},
                  {"2026-12-16T10:00:00.999+01:00", "7", "9", "99", "199", "200", "", "31535938560",
                   "630720", "0", "255", "0", "255", "0", "255", "0", "255"}}));
  // The journal appends the same lines one by one.
  std::string joined = std::string(kSweepCsvHeader) + "\r\n";
  for (const SweepSample& sample : samples) joined += SweepCsvLine(sample);
  EXPECT_EQ(joined, SweepCsv(samples));
}

TEST(SweepCsvTest, AnEmptySweepIsTheHeaderAlone) {
  EXPECT_EQ(SweepCsv({}),
            "time,column,ch0,ch1,ch2,ch3,status,elapsed_ms,reads,ch0_min,ch0_max,ch1_min,ch1_max,"
            "ch2_min,ch2_max,ch3_min,ch3_max\r\n");
}

struct Offset {
  const char* name;
  int64_t utc_ms;
  int32_t offset_s;
  const char* time;
};

class SweepCsvTimeTest : public testing::TestWithParam<Offset> {};

// The offset is always written, as +hh:mm or -hh:mm, and the local date follows it across
// midnight.
TEST_P(SweepCsvTimeTest, LocalTimeWithMillisecondsAndOffset) {
  const Offset& c = GetParam();
  const std::optional<Rows> rows =
      ParseRfc4180(SweepCsv({{3, c.utc_ms, c.offset_s, 0, ReadStatus::kMeasured, 0, 0x90, {}}}));
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->at(1).at(0), c.time);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, SweepCsvTimeTest,
    testing::Values(Offset{"Utc", kNineUtcMs + 5, 0, "2026-12-16T09:00:00.005+00:00"},
                    Offset{"SummerTime", kNineUtcMs, 7200, "2026-12-16T11:00:00.000+02:00"},
                    Offset{"HalfHourWest", kNineUtcMs, -(9 * 3600 + 30 * 60),
                           "2026-12-15T23:30:00.000-09:30"},
                    Offset{"PastMidnightEast", kNineUtcMs + 15 * 3600 * 1000 + 59'999, 3600,
                           "2026-12-17T01:00:59.999+01:00"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
