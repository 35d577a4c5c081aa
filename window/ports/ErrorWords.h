// The errors the port library meets, in the window's German, from their errno: the device
// missing or busy, no permission, an I/O error, a USB transfer that failed, a file that cannot
// be read. Not from the C library's German catalogue, which a system without the German
// locale lacks.
#pragma once

#include <QString>

// "Ein-/Ausgabefehler"; any other error as saving says it, "Unerwarteter Fehler EBADF".
QString ErrorInGerman(int error);
