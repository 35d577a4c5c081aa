#include "DemoSignals.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

// Periods of some tens of seconds, none a multiple of another, so the traces drift apart.
constexpr double kSinePeriod = 40.0;
constexpr double kTrianglePeriod = 27.0;
constexpr double kSquarePeriod = 16.0;
constexpr double kRampPeriod = 33.0;

// Where in its period a signal is, from 0 up to 1.
double Phase(double seconds, double period) {
  const double cycles = seconds / period;
  return cycles - std::floor(cycles);
}

uint8_t ToLevel(double value) {
  return static_cast<uint8_t>(std::lround(value));
}

}  // namespace

uint8_t DemoSignal(int ain, double seconds) {
  switch (ain) {
    case 0:
      return ToLevel(128.0 +
                     100.0 * std::sin(2.0 * std::numbers::pi * Phase(seconds, kSinePeriod)));
    case 1: {
      const double phase = Phase(seconds, kTrianglePeriod);
      return ToLevel(20.0 + 216.0 * (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase));
    }
    case 2:
      return Phase(seconds, kSquarePeriod) < 0.5 ? 200 : 60;
    default:
      return ToLevel(255.0 * Phase(seconds, kRampPeriod));
  }
}

uint8_t WallClockInputs::Level(int ain) const {
  const std::chrono::duration<double> since_epoch =
      std::chrono::system_clock::now().time_since_epoch();
  return DemoSignal(ain, since_epoch.count());
}

}  // namespace sim
