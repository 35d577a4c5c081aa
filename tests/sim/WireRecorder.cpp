#include "WireRecorder.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace simtest {

namespace {

bool SclRises(const Edge& edge) {
  return !edge.before.scl && edge.after.scl;
}

bool SclFalls(const Edge& edge) {
  return edge.before.scl && !edge.after.scl;
}

bool SdaMovesWhileSclHigh(const Edge& edge) {
  return edge.before.scl && edge.after.scl && edge.before.sda != edge.after.sda;
}

bool SdaMovesWhileSclLow(const Edge& edge) {
  return !edge.before.scl && !edge.after.scl && edge.before.sda != edge.after.sda;
}

std::string ByteToken(const std::string& nine_bits) {
  const unsigned value = std::stoul(nine_bits.substr(0, 8), nullptr, 2);
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return std::string(text) + (nine_bits[8] == '0' ? '+' : '-');
}

}  // namespace

void WireRecorder::WiresChanged(sim::WireLevels now) {
  edges_.push_back({clock_.now_us, levels_, now});
  levels_ = now;
}

std::string WireRecorder::BitsClocked() const {
  std::string bits;
  for (const Edge& edge : edges_) {
    if (SclRises(edge)) bits += edge.after.sda ? '1' : '0';
  }
  return bits;
}

std::string WireRecorder::Conditions() const {
  std::string conditions;
  for (const Edge& edge : edges_) {
    if (SdaMovesWhileSclHigh(edge)) conditions += edge.after.sda ? 'P' : 'S';
  }
  return conditions;
}

std::string WireRecorder::Transcript() const {
  std::string transcript;
  std::string bits;
  const auto add = [&transcript](const std::string& token) {
    if (!transcript.empty()) transcript += ' ';
    transcript += token;
  };
  const auto add_left_over_bits = [&] {
    if (!bits.empty()) add(bits + '?');
    bits.clear();
  };
  // A bit is taken when SCL rises but counts only once SCL falls again: a clock pulse
  // that holds a START or a STOP carries no bit.
  char sampled = 0;
  for (const Edge& edge : edges_) {
    if (SdaMovesWhileSclHigh(edge)) {
      sampled = 0;
      add_left_over_bits();
      add(edge.after.sda ? "P" : "S");
    } else if (SclRises(edge)) {
      sampled = edge.after.sda ? '1' : '0';
    } else if (SclFalls(edge) && sampled != 0) {
      bits += sampled;
      sampled = 0;
      if (bits.size() == 9) {
        add(ByteToken(bits));
        bits.clear();
      }
    }
  }
  add_left_over_bits();
  return transcript;
}

int64_t WireRecorder::ShortestDataSetupUs() const {
  int64_t shortest = std::numeric_limits<int64_t>::max();
  for (auto data = edges_.begin(); data != edges_.end(); ++data) {
    if (!SdaMovesWhileSclLow(*data)) continue;
    for (auto clock = data + 1; clock != edges_.end(); ++clock) {
      if (SclRises(*clock)) {
        shortest = std::min(shortest, clock->at_us - data->at_us);
        break;
      }
    }
  }
  return shortest;
}

}  // namespace simtest
