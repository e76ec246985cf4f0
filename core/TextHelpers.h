// Small text helpers shared by the logger, the probe and the option system.
#pragma once

#include <string>

// The text without its leading and trailing blanks and control characters.
std::string TrimText(const std::string& AText);

// ASCII lower case, as option names are compared.
std::string LowerCase(const std::string& AText);
