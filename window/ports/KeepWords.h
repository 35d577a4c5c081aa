// Why a settings file was not written, in the window's German.
#pragma once

#include <QString>

#include "ReportKinds.h"

QString GermanKeepText(const hardware::report::KeepProblem& why);
