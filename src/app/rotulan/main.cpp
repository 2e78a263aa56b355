// rotulan: the label and report generator with its windows.
#include "ui/program.h"

int main(int argc, char** argv) {
  return rotu::ui::RunProgram(argc, argv);
}
