// The window's font: the one its layout was drawn for where it is installed, else a narrow
// sans of about the same widths, so that every text fits the box the layout gives it.
#pragma once

#include <QFont>

QFont RecorderFont();
