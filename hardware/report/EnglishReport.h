// The port library's reports in English, as stderr says them: the same words whatever the
// locale, which the program takes from the environment at its start.
#pragma once

#include <string>

#include "ReportKinds.h"

namespace hardware {

// What the report says about COM<port>, the part after "COM<n> (<path>): "; a line about no
// one port whole.
std::string EnglishText(const PortReport& report, int port);

// Why a settings file was not written.
std::string KeepProblemText(const report::KeepProblem& why);

// The C library's text for an errno in the C locale, "Input/output error".
std::string ErrorInEnglish(int error);

}  // namespace hardware
