// One converter read on the simulated interface, as a ratio to its floor of 426 step pauses
// of 10 us: with the real pauses, and with each pause a plain sleep to show what the wait on
// the clock saves. Next to them the 426 pauses alone, which is what this machine's noise
// leaves of the floor, and what one primitive costs with its pause taken out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "Hardware.h"
#include "HardwareSeam.h"
#include "Interface.h"
#include "PortLibrary.h"
#include "Rig.h"
#include "SimPort.h"
#include "i2c_sio.h"

namespace {

using Clk = std::chrono::steady_clock;

constexpr int kPrimitives = 426;
constexpr double kFloorUs = kPrimitives * 10.0;

class SleepingClock : public hardware::Clock {
 public:
  void DelayMs(int32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  void DelayUs(int32_t microseconds) override {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  }
  int64_t NowUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clk::now().time_since_epoch())
        .count();
  }
};

// COM1 is the demo board, as HARDWARE_COM1=sim gives it, for the life of the object.
// A null clock means the real monotonic pauses.
class SimulatedCom1 {
 public:
  explicit SimulatedCom1(hardware::Clock* clock) {
    rig_.PauseWith(clock);
    OPENCOM("COM1,9600,8,n,1");
  }

 private:
  std::unique_ptr<sim::Interface> board_ = sim::MakeDemoInterface();
  fake::Rig rig_{std::map<int, fake::Rig::Port>{
      {1, [this] { return std::make_unique<hardware::SimPort>(*board_); }}}};
};

void ReadOnce() {
  benchmark::DoNotOptimize(PCF8591_Read4(0x90, 0x44, 0xFF));
}

void PausesOnly() {
  for (int i = 0; i < kPrimitives; ++i) DELAYUS(10);
}

// Each iteration is one transaction; the ratios are of single transactions.
void RatioToFloor(benchmark::State& state, void (*transaction)()) {
  std::vector<double> ratios;
  ratios.reserve(state.max_iterations);
  for (auto _ : state) {
    const auto start = Clk::now();
    transaction();
    const std::chrono::duration<double, std::micro> took = Clk::now() - start;
    ratios.push_back(took.count() / kFloorUs);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_p90"] = ratios[ratios.size() * 9 / 10];
  state.counters["ratio_max"] = ratios.back();
}

void BM_Read4_SpinPauses(benchmark::State& state) {
  SimulatedCom1 com1(nullptr);
  RatioToFloor(state, ReadOnce);
}

void BM_426Pauses_Only(benchmark::State& state) {
  const hardware::PortLibrary library;  // the monotonic pauses
  RatioToFloor(state, PausesOnly);
}

void BM_Read4_SleepPauses(benchmark::State& state) {
  SleepingClock clock;
  SimulatedCom1 com1(&clock);
  RatioToFloor(state, ReadOnce);
}

void BM_Primitive_NoPause(benchmark::State& state) {
  fake::VirtualClock clock;
  SimulatedCom1 com1(&clock);
  const auto start = Clk::now();
  for (auto _ : state) ReadOnce();
  const std::chrono::duration<double, std::nano> took = Clk::now() - start;
  state.counters["ns_per_primitive"] =
      took.count() / (static_cast<double>(state.iterations()) * kPrimitives);
}

BENCHMARK(BM_Read4_SpinPauses)->Iterations(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_426Pauses_Only)->Iterations(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read4_SleepPauses)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Primitive_NoPause)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
