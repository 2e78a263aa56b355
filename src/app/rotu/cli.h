#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/table/engine.h"
#include "shell/app_folder.h"

namespace rotu::cli {

// Exit status of a command line that cannot be understood (sysexits' EX_USAGE).
inline constexpr int kExitUsage = 64;

// A command line the tool cannot carry out as given; main prints it and exits with kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by the halt handler after an engine error has been printed; main ends with `status`.
struct Halt {
  int status;
};

// The parsed words after the subcommand: positional arguments and options. Options are
// "--name value", or flags "--name"; an option may repeat.
class Args {
 public:
  // `flags` lists the options that take no value. "--name=value" is the same as "--name value".
  Args(const std::vector<std::string>& words, const std::vector<std::string>& flags);

  const std::vector<std::string>& positional() const { return positional_; }
  std::string Positional(size_t index, const char* what) const;
  bool Flag(const std::string& name) const;
  std::optional<std::string> Option(const std::string& name) const;
  std::vector<std::string> Options(const std::string& name) const;
  // Every option in command-line order (name, value).
  const std::vector<std::pair<std::string, std::string>>& ordered() const { return ordered_; }
  // Fails with a UsageError naming any option not in `known` (flags included).
  void Allow(const std::vector<std::string>& known) const;

 private:
  std::vector<std::string> positional_;
  std::multimap<std::string, std::string> options_;
  std::vector<std::pair<std::string, std::string>> ordered_;
  std::string missing_value_;  // an option at the end of the line without its value
};

// Parses a whole decimal number, or fails with a UsageError naming `what`.
long long ParseInt(const std::string& text, const char* what);

// An integer option from `low` to `high`, `fallback` when the option is absent; anything else
// fails with a UsageError naming `what`.
int ParseBoundedInt(const std::optional<std::string>& text, int fallback, int low, int high,
                    const char* what);

// Everything a command needs: the engine (its halt handler prints and ends the command) and
// the output streams.
struct Context {
  engine::Engine engine;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::unique_ptr<engine::MessageService> messages;
  Context();
};

// The application folder of this `rotu` ("ROTU.INI", "Reportes", the scanner file), as the
// program with windows finds its own beside it or in the user's folder.
shell::ApplicationFolder AppFolder();

// The exit status for an engine error code: the code when it fits in 1..255, else 1.
int ExitStatusForCode(uint32_t code);

// Runs `rotu` with its arguments (without the program name); returns the exit status.
int Main(const std::vector<std::string>& args, Context& context);

// Subcommands.
int RunDbf(const std::vector<std::string>& args, Context& context);
int RunIndex(const std::vector<std::string>& args, Context& context);
int RunDemoData(const std::vector<std::string>& args, Context& context);
int RunBarcode(const std::vector<std::string>& args, Context& context);
int RunExpr(const std::vector<std::string>& args, Context& context);
int RunLabels(const std::vector<std::string>& args, Context& context);
int RunLayout(const std::vector<std::string>& args, Context& context);
int RunSelect(const std::vector<std::string>& args, Context& context);

// An expression given on the command line (UTF-8) as the ANSI text the engine compiles, or a
// UsageError when the code page lacks some of its characters.
std::string ExpressionToAnsi(Context& context, const std::string& utf8);

}  // namespace rotu::cli
