// A sweep's samples as comma-separated text: a header line, then one line per sample in the
// order they were read, every line ended by CR LF; no field needs quotes. The time is the
// local time as ISO 8601 with milliseconds and its offset, written even when it is zero:
// 2026-12-16T10:00:00.120+01:00. A sample that is not a measurement has its four values empty,
// which spreadsheets draw as a gap, and its status says why; a measurement's status is empty.
// The last field is the read's start in whole milliseconds from the sweep's start, on the sweep
// clock: a number every spreadsheet reads in every locale, which the time with its offset is not.
// Then the column's measured reads, from the read before this line's to this one, this one
// included: how many, and each channel's lowest and highest, empty when there were none. A line
// that is no measurement still carries the range of the reads between the ticks that were.
#pragma once

#include <string>
#include <vector>

#include "SweepSample.h"

inline constexpr char kSweepCsvHeader[] =
    "time,column,ch0,ch1,ch2,ch3,status,elapsed_ms,reads,ch0_min,ch0_max,ch1_min,ch1_max,ch2_min,"
    "ch2_max,ch3_min,ch3_max";

// The header and every sample.
std::string SweepCsv(const std::vector<SweepSample>& samples);
// One sample's line.
std::string SweepCsvLine(const SweepSample& sample);
