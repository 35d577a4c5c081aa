// What the two pauses cost per call: wall time (median and 99th percentile) and CPU time,
// next to a plain sleep of 10 us, which overshoots by many times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "Hardware.h"
#include "PortLibrary.h"
#include "ProcessUsage.h"

namespace {

template <typename Pause>
void PerCall(benchmark::State& state, Pause pause) {
  std::vector<double> wall_us;
  // The fixed iteration counts below set max_iterations, so this reserve holds every sample and
  // push_back never reallocates mid-loop.
  wall_us.reserve(state.max_iterations);
  const double cpu_start = fake::CpuSeconds();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pause();
    wall_us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  // CPU time is read only once before and once after the loop, so this is an average per call: for
  // example, 0.2 s over 20000 calls gives 10 us.
  const double cpu_us =
      (fake::CpuSeconds() - cpu_start) * 1e6 / static_cast<double>(wall_us.size());
  std::sort(wall_us.begin(), wall_us.end());
  // Indexes into the sorted samples: with 20000 calls the median is element 10000 and p99 is
  // element 19800.
  state.counters["median_us"] = wall_us[wall_us.size() / 2];
  state.counters["p99_us"] = wall_us[wall_us.size() * 99 / 100];
  state.counters["cpu_us"] = cpu_us;
}

void BM_DELAYUS_10(benchmark::State& state) {
  const hardware::PortLibrary library;
  PerCall(state, [] { DELAYUS(10); });
}

void BM_SleepFor_10us(benchmark::State& state) {
  PerCall(state, [] { std::this_thread::sleep_for(std::chrono::microseconds(10)); });
}

void BM_DELAY_100(benchmark::State& state) {
  const hardware::PortLibrary library;
  PerCall(state, [] { DELAY(100); });
}

}  // namespace

// Fixed counts keep every run comparable. The 100-unit pause gets only 20 calls because each one
// is far longer than the others.
BENCHMARK(BM_DELAYUS_10)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SleepFor_10us)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DELAY_100)->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
