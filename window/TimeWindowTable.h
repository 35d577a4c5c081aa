// The sampling interval of each time window in the list box: the window's length / 500.
#pragma once

#include <array>

constexpr int kDefaultIntervalMs = 120;

// Items 0 to 4 ("1 min" to "24 h"); the others and "nothing selected" keep the default.
constexpr std::array<int, 5> TimeWindowTable = {120, 1200, 7200, 57600, 172800};

constexpr int TimeWindowInterval(int item_index) {
  if (item_index < 0 || item_index >= static_cast<int>(TimeWindowTable.size())) {
    return kDefaultIntervalMs;
  }
  return TimeWindowTable[static_cast<std::size_t>(item_index)];
}
