// Whether a converter read is a measurement. The read itself cannot tell: it always runs to its
// end, and a bus with no one on it reads as a value too. This is worked out beside it.
#pragma once

enum class ReadStatus {
  kMeasured,  // the converter acknowledged every byte written to it, over a port that is there
  kNoAnswer,  // a byte written to the converter was not acknowledged
  kNoDevice,  // a line call of the read reached no device; this wins over kNoAnswer
};
