// The whole program: the application object, the window with its bus thread, the signals that
// close it, and every way it ends. Whatever ends it, it ends: closing waits for the saver until
// 5 s after the close and for the bus thread until 3 s after it; what is still busy then is
// left behind with _Exit, which skips the static destructors that would race it.
#pragma once

#include <functional>

#include "WindowServices.h"

class TForm1;

// Runs the recorder on `services` until its window is closed and returns the exit status, or
// ends the process itself where returning would wait for what may never end. `shown`, when
// given, runs once the window is shown, before the event loop: tests act from there as a
// user would.
int RunRecorder(int& argc, char* argv[], WindowServices services,
                const std::function<void(TForm1&)>& shown = {});
