// The port library's lines are long; a tooltip, menu or message as wide as the screen is hard
// to read, and one that breaks a line where it likes hides where a port's line ends.
#pragma once

#include <QStringList>

// Each line broken at blanks into pieces of at most 80 characters where it can be; the pieces
// after the first are indented, so each port's line still reads as one.
QStringList Wrapped(const QStringList& lines);
