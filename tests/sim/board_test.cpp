// The interface board's wires: each is low when the port or any device pulls it low.
#include <gtest/gtest.h>

#include "Board.h"
#include "BusDevice.h"

namespace {

class Holder : public sim::BusDevice {
 public:
  Holder(bool scl_low, bool sda_low) : scl_low_(scl_low), sda_low_(sda_low) {}
  void WiresChanged(sim::WireLevels) override {}
  bool PullsSclLow() const override { return scl_low_; }
  bool PullsSdaLow() const override { return sda_low_; }

 private:
  bool scl_low_;
  bool sda_low_;
};

struct Drive {
  const char* name;
  bool rts;
  bool dtr;
  bool device_pulls_scl;
  bool device_pulls_sda;
  bool dcd;
  bool cts;
};

class BoardWires : public testing::TestWithParam<Drive> {};

TEST_P(BoardWires, EachWireIsTheAndOfEverythingOnIt) {
  sim::Board board;
  Holder idle(false, false);
  Holder device(GetParam().device_pulls_scl, GetParam().device_pulls_sda);
  board.Attach(idle);
  board.Attach(device);
  board.SetRts(GetParam().rts);
  board.SetDtr(GetParam().dtr);
  EXPECT_EQ(board.Dcd(), GetParam().dcd);
  EXPECT_EQ(board.Cts(), GetParam().cts);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, BoardWires,
    testing::Values(Drive{"AllReleased", true, true, false, false, true, true},
                    Drive{"PortPullsScl", false, true, false, false, false, true},
                    Drive{"PortPullsSda", true, false, false, false, true, false},
                    Drive{"DevicePullsScl", true, true, true, false, false, true},
                    Drive{"DevicePullsSda", true, true, false, true, true, false},
                    Drive{"PortPullsBothDevicePullsSda", false, false, false, true, false, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
