// What the process has used so far, for benchmarks that report a share of a core or memory.
#pragma once

#include <sys/resource.h>
#include <time.h>

namespace fake {

// CPU time of the whole process, user and system, in seconds.
inline double CpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// The largest resident size the process has had, in KiB.
inline long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace fake
