// The interface check's diagnosis in words: which wires did not answer, and what that
// usually means.
#pragma once

#include <string>

// "SCL not high SDA not high " -> "the lines read low: nothing is connected or the interface
// has no power". Empty for a passed check.
std::string CheckInWords(const std::string& diagnosis);
