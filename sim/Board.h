// The interface board: RTS and DTR drive SCL and SDA through open-collector stages, pull-ups
// hold a released wire high, and every device on the bus may pull either wire low, so each
// wire is the AND of all that drive it. DCD and CTS read the wires back.
#pragma once

#include <vector>

#include "BusDevice.h"
#include "Interface.h"

namespace sim {

class Board : public Interface {
 public:
  Board() = default;
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // The device stays the caller's and must outlive its place on the board.
  void Attach(BusDevice& device);

  void SetRts(bool high) override;
  void SetDtr(bool high) override;
  bool Dcd() const override { return wires_.scl; }
  bool Cts() const override { return wires_.sda; }

  WireLevels Wires() const { return wires_; }

 private:
  WireLevels Resolve() const;
  void Settle();

  bool rts_ = true;
  bool dtr_ = true;
  WireLevels wires_;
  std::vector<BusDevice*> devices_;
};

}  // namespace sim
