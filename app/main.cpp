// The recorder's program entry: no options of its own; it ends when the window is closed, or
// by a signal that closes it.
#include "Recorder.h"

int main(int argc, char* argv[]) {
  return RunRecorder(argc, argv, DesktopServices());
}
