#pragma once

#include <string>

namespace rotu::shell {

// Where the programs keep "ROTU.INI", the "Reportes" folder of layouts and the default data
// folder "datos". Two ways to run share one rule:
//   - portable: the program's own folder, when it is writable and the program is not a system
//     install (the way the shops' stations run it: the program and "Reportes" side by side);
//   - system install (the sample layouts installed in <prefix>/share/rotulan/Reportes beside
//     <prefix>/bin, or a program folder the user cannot write): the user's own folder,
//     $XDG_DATA_HOME/rotulan/ (~/.local/share/rotulan/), whose "Reportes" is seeded from the
//     installed sample layouts.
struct ApplicationFolder {
  std::string folder;  // with a trailing separator
  bool portable = true;
  std::string samples;  // the installed sample layouts ("" when there are none to seed from)
};

// The folder of the running program, without a trailing separator.
std::string ProgramFolder();

// The application folder of a program in `program_folder`; nothing is created.
ApplicationFolder FindApplicationFolder(const std::string& program_folder);

// Makes a user's application folder ready: creates it and its "Reportes", and copies each sample
// layout that "Reportes" does not hold yet (a user's file is never overwritten, whatever the
// case of its name). Nothing to do for a portable folder. False with a reason when the folder
// cannot be made.
bool PrepareApplicationFolder(const ApplicationFolder& folder, std::string* error);

}  // namespace rotu::shell
