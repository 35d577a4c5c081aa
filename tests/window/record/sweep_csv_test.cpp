// The sweep's data file, read back by a strict RFC 4180 reader of our own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SweepCsv.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Records end in CR LF, also the last; fields are split by commas; a field in double quotes
// may hold commas, CR, LF and doubled quotes. Anything else (a bare CR or LF, a quote inside
// an unquoted field, records of unequal length) is not RFC 4180: nullopt.
std::optional<Rows> ParseRfc4180(const std::string& text) {
  Rows rows;
  std::vector<std::string> row;
  std::string field;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r') {
        if (text[i] == '"' || text[i] == '\n') return std::nullopt;
        field += text[i++];
      }
    }
    row.push_back(std::move(field));
    field.clear();
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    if (text.compare(i, 2, "\r\n") != 0) return std::nullopt;
    i += 2;
    if (!rows.empty() && row.size() != rows.front().size()) return std::nullopt;
    rows.push_back(std::move(row));
    row.clear();
  }
  return rows;
}

Sample4 Pack(uint8_t ch0, uint8_t ch1, uint8_t ch2, uint8_t ch3) {
  return Sample4{ch0} | Sample4{ch1} << 8 | Sample4{ch2} << 16 | Sample4{ch3} << 24;
}

// 2026-12-16 09:00:00 UTC
constexpr int64_t kNineUtcMs = 1'797'411'600'000;

TEST(SweepCsvTest, ParsesBackWithTheHeaderAndTheValues) {
  const std::vector<SweepSample> samples = {
      {0, kNineUtcMs, 3600, Pack(0, 1, 128, 255)},
      {1, kNineUtcMs + 120, 3600, Pack(255, 254, 10, 0)},
      {7, kNineUtcMs + 999, 3600, Pack(9, 99, 199, 200)},
  };
  const std::optional<Rows> rows = ParseRfc4180(SweepCsv(samples));
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(*rows, (Rows{{"time", "column", "ch0", "ch1", "ch2", "ch3"},
                         {"2026-12-16T10:00:00.000+01:00", "0", "0", "1", "128", "255"},
                         {"2026-12-16T10:00:00.120+01:00", "1", "255", "254", "10", "0"},
                         {"2026-12-16T10:00:00.999+01:00", "7", "9", "99", "199", "200"}}));
}

TEST(SweepCsvTest, AnEmptySweepIsTheHeaderAlone) {
  EXPECT_EQ(SweepCsv({}), "time,column,ch0,ch1,ch2,ch3\r\n");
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
  const std::optional<Rows> rows = ParseRfc4180(SweepCsv({{3, c.utc_ms, c.offset_s, 0}}));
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
