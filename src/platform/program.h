#pragma once

#include <string>
#include <vector>

namespace rotu::platform {

// The full path of the running program ("" when the system cannot tell).
std::string ProgramPath();
// The folder of the running program ("." when the system cannot tell).
std::string ProgramFolder();

// The program's arguments (without the program name) as UTF-8. On Windows they are read from
// the wide command line, so file names in any script arrive whole; `argv` is used elsewhere.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard output and error as a command-line program needs them everywhere: bytes go out
// exactly as written (Windows would turn each line feed into a carriage return and line feed)
// and the console shows UTF-8 text as such (Windows consoles default to the OEM code page).
void SetUpStandardStreams();

}  // namespace rotu::platform
