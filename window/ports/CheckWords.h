// The interface check's diagnosis in the window's German: which wires did not answer, and what
// that usually means.
#pragma once

#include <string>

// "SCL not high SDA not high " -> "beide Leitungen bleiben tief: nichts ist angeschlossen, oder
// das Interface hat keinen Strom". Empty for a passed check.
std::string CheckInWords(const std::string& diagnosis);
