#include "app/rotu/cli.h"
#include "platform/program.h"

// Sets up the standard streams, then returns cli::Main's result for the program's arguments.
int main(int argc, char** argv) {
  rotu::platform::SetUpStandardStreams();
  rotu::cli::Context context;
  return rotu::cli::Main(rotu::platform::ProgramArguments(argc, argv), context);
}
