/*
 * Renders sweep samples as CSV. Each line is the local time text, then fields that depend on the
 * read status, then the column's read range. SweepCsv is the header followed by SweepCsvLine for
 * every sample.
 */
#include "SweepCsv.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string LocalTimeText(int64_t utc_ms, int32_t utc_offset_s) {
  using namespace std::chrono;
  // The offset is added before the split into date and time, so the fields show local wall time:
  // 09:00:00.120 UTC with offset 3600 gives 10:00:00.120, printed with +01:00.
  const sys_time<milliseconds> local{milliseconds{utc_ms + int64_t{utc_offset_s} * 1000}};
  // floor rather than truncation keeps a moment before 1970 on its own day.
  const sys_days day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{local - day};
  // Sign and size are split: an offset of -5400 s gives 90 min, printed as -01:30.
  const int32_t offset_min = std::abs(utc_offset_s) / 60;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%c%02d:%02d",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()), utc_offset_s < 0 ? '-' : '+',
                offset_min / 60, offset_min % 60);
  return text;
}

// The count of measured reads, then each channel's lowest and highest, empty without a read.
std::string RangeFields(const ColumnRange& range) {
  std::string fields = "," + std::to_string(range.reads);
  for (int channel = 0; channel < 4; ++channel) {
    fields += ',';
    if (range.reads > 0) fields += std::to_string(Sample4Channel(range.min, channel));
    fields += ',';
    if (range.reads > 0) fields += std::to_string(Sample4Channel(range.max, channel));
  }
  return fields;
}

}  // namespace

std::string SweepCsv(const std::vector<SweepSample>& samples) {
  std::string csv = std::string(kSweepCsvHeader) + "\r\n";
  // About 96 bytes per line, so the text seldom has to grow while it is built.
  csv.reserve(csv.size() + samples.size() * 96);
  for (const SweepSample& s : samples) csv += SweepCsvLine(s);
  return csv;
}

std::string SweepCsvLine(const SweepSample& s) {
  char fields[64];
  // Whole milliseconds, cut toward zero: 1999 µs gives 1.
  const long long elapsed_ms = s.elapsed_us / 1000;
  switch (s.status) {
    case ReadStatus::kMeasured:
      std::snprintf(fields, sizeof fields, ",%d,%u,%u,%u,%u,,%lld", s.column,
                    unsigned{Sample4Channel(s.values, 0)}, unsigned{Sample4Channel(s.values, 1)},
                    unsigned{Sample4Channel(s.values, 2)}, unsigned{Sample4Channel(s.values, 3)},
                    elapsed_ms);
      break;
    case ReadStatus::kNoAnswer:
      std::snprintf(fields, sizeof fields, ",%d,,,,,no answer,%lld", s.column, elapsed_ms);
      break;
    case ReadStatus::kNoDevice:
      std::snprintf(fields, sizeof fields, ",%d,,,,,no device,%lld", s.column, elapsed_ms);
      break;
  }
  return LocalTimeText(s.read_start_ms, s.utc_offset_s) + fields + RangeFields(s.range) + "\r\n";
}
