// A PCF8591 at 0x90 (its pins low) on the simulated board behind COM1, its inputs held where a
// test sets them, the bus pauses free, for the life of the object.
#pragma once

#include "AnalogInputs.h"
#include "Board.h"
#include "I2cSlave.h"
#include "Pcf8591.h"
#include "SimulatedPorts.h"

struct ConverterOnCom1 {
  ConverterOnCom1() { board.Attach(slave); }

  sim::HeldInputs inputs;
  sim::Pcf8591 converter{inputs, 0};
  sim::I2cSlave slave{converter};
  sim::Board board;
  SimulatedPorts ports{{{1, SimulatedPorts::Lines(board)}}};
};
