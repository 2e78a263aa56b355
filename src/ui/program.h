#pragma once

#include <functional>

namespace rotu::ui {

class TFMenu;

// The program: the application object in the Fusion style with the title "ROTULAN", the engine
// with its message service and halt box, the main window on the application folder (the
// program's own folder) and the command-line argument, and the message loop until the main
// window closes. `shown`, when given, runs once the main window is shown (benchmarks).
int RunProgram(int argc, char** argv, const std::function<void(TFMenu&)>& shown = nullptr);

}  // namespace rotu::ui
