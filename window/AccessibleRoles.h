// What a screen reader is told the window's own widgets are: the form a window (a frame on the
// accessibility bus), the plot a chart, where Qt would call both an anonymous filler.
#pragma once

// Once a program; later calls do nothing.
void InstallAccessibleRoles();
