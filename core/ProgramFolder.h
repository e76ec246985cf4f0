// The folder of the running executable, where the program looks for files shipped with it.
#pragma once

#include <string>

// The executable's folder with a trailing "/"; "./" when the system cannot tell.
std::string ProgramFolder();
