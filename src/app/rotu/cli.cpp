/*
 * Runs the rotu command line. Main handles help and version, prints one command's help, or finds
 * the command in kCommands and hands it the remaining words. Commands parse those words with Args
 * and check them with Allow. Context owns the engine and the message service wired into it at
 * construction. Its halt handler turns an engine error into a Halt exception. Main catches it with
 * usage and other errors and turns each into an exit status.
 */
#include "app/rotu/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/dates.h"
#include "platform/codepage.h"
#include "platform/regional.h"
#include "shell/startup.h"

namespace rotu::cli {
namespace {

// The help of each command: its usage lines and what it does. `rotu --help` prints them all
// (the README's command list is made from that text), `rotu CMD --help` one.
struct CommandHelp {
  const char* name;
  const char* usage;
  const char* notes;
};

// The order here is the order of `rotu --help`. The labels and layout entries, and the PNG options
// of barcode, exist only in builds with rendering.
constexpr CommandHelp kHelp[] = {
    {"dbf",
     "  rotu dbf info FILE [--json]\n"
     "  rotu dbf dump FILE [--json] [--ansi] [--skip-deleted] [--order TAG] [--filter EXPRESSION]\n"
     "  rotu dbf count FILE [--filter EXPRESSION] [--exclusive] [--ansi] [--skip-deleted]\n"
     "  rotu dbf create FILE --field NAME,TYPE,LEN,DEC [--field ...] "
     "[--memo-type 0x83|0x8B|0xF5|0x8C]\n"
     "  rotu dbf append FILE --set FIELD=VALUE [...] [--ansi]\n"
     "  rotu dbf replace FILE --recno N --set FIELD=VALUE [...] [--ansi]\n"
     "  rotu dbf delete FILE --recno N\n"
     "  rotu dbf recall FILE --recno N\n"
     "  rotu dbf zap FILE\n"
     "  rotu dbf copy-structure FILE TARGET\n"
     "  rotu dbf lock FILE (--recno N | --append) --hold SECONDS\n"
     "  rotu dbf memo FILE --recno N --field NAME\n",
     "Values are UTF-8 text, stored in the table's code page; dates are YYYYMMDD. A memo field\n"
     "set with --set gets a new memo at the end of the memo file (an empty value: no memo).\n"
     "dump shows memo texts (control characters escaped unless --json); memo prints one memo\n"
     "exactly as stored. Every write keeps the table's production index in step.\n"},
    {"index",
     "  rotu index list FILE\n"
     "  rotu index build FILE --tag 'NAME,F,F,EXPRESSION' [--for 'CONDITION'] [...] "
     "[--exclusive]\n"
     "  rotu index check FILE [--exclusive]\n"
     "  rotu index seek FILE --tag NAME [--exact | --near] (VALUE | --keys KEYFILE) "
     "[--exclusive]\n",
     "list prints a tag a line as --tag takes it, and its FOR condition on the next line.\n"
     "build checks every tag before anything is replaced; check compares every tag with the\n"
     "table.\n"},
    {"demo-data", "  rotu demo-data DIR [--articles N]\n",
     "demo-data writes a POS data folder: articles, references, customers, suppliers with their\n"
     "indexes, and a scanner collector's file.\n"},
    {"select",
     "  rotu select articles --folder DIR [--mode code|description|family|reference|list]\n"
     "               [--from A] [--to B] [--stock all|positive|below-min]\n"
     "               [--copies N | --per-unit] [--codes 1,2,3] [--scanner FILE]\n"
     "  rotu select customers|suppliers --folder DIR [--mode code|name] [--from A] [--to B]\n"
     "               [--copies N]\n",
     "select fills the label work table (repor_art.dbf, repor_cli.dbf, repor_prv.dbf in the\n"
     "folder) as the selection windows do and prints how many label records it holds.\n"},
    {"barcode",
     "  rotu barcode --type code39|code39check|ean13|ean8|code128|itf|itfcheck|postnet|upca\n"
     "               [--text T] [--prefix P] [--addon A] [--ratio 2|2.5|3] [--atom N] "
     "[--height N]\n"
#if ROTU_RENDERING
     "               [--svg FILE] [--png FILE [--scale N]] [--margin N] [--modules]\n",
#else
     "               [--svg FILE] [--margin N] [--modules]\n",
#endif
     "barcode draws a symbol (the type in any case); it warns about characters the symbology\n"
     "cannot carry.\n"},
    {"expr", "  rotu expr FILE EXPRESSION [--recno N | --all] [--json] [--ansi]\n",
     "expr evaluates an xBase expression over a table's records.\n"},
#if ROTU_RENDERING
    {"labels",
     "  rotu labels --folder DIR --layout FILE.QRP [--table COMPONENT [--filtered] [--in-place]]\n"
     "              [--independent FILE] [--first N]\n"
     "              (--pdf OUT | --png DIR [--dpi N] | --print [--printer NAME])\n",
     "labels prints a layout (a name alone is looked up in the application folder's Reportes/)\n"
     "from the tables of the data folder; --table names the linked table and prints the layout\n"
     "with its table names rewritten for it as the report list does (--filtered: its label work\n"
     "table); --in-place rewrites the layout file itself, as the report list leaves it.\n"},
    {"layout", "  rotu layout check FILE.QRP [--normalize]\n",
     "layout check reads a layout; --normalize writes it back in the program's own form.\n"},
#endif
};

// All usage lines come first and all notes after them, so the full help reads as a command list
// followed by explanations.
std::string Usage() {
  std::string text = "usage: rotu <command> ...\n       rotu --help | --version\n\n";
  for (const CommandHelp& help : kHelp)
    text += help.usage;
  text += "\n";
  for (const CommandHelp& help : kHelp)
    text += help.notes;
#if !ROTU_RENDERING
  text += "This build has no rendering: labels, layout and barcode --png need the build with Qt.\n";
#endif
  text += "\nrotu CMD --help prints the help of one command.\n";
  return text;
}

// Only the first word is checked this way; "help" after a command is not treated as a help
// request.
bool IsHelp(const std::string& word) {
  return word == "--help" || word == "-h" || word == "help";
}

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>& args, Context& context);
};

// A command runs only if it is listed here; a name that is only in kHelp still gets "unknown
// command".
constexpr Command kCommands[] = {
    {"dbf", &RunDbf},       {"barcode", &RunBarcode},
    {"index", &RunIndex},   {"demo-data", &RunDemoData},
    {"expr", &RunExpr},     {"select", &RunSelect},
#if ROTU_RENDERING
    {"labels", &RunLabels}, {"layout", &RunLayout},
#endif
};

}  // namespace

Args::Args(const std::vector<std::string>& words, const std::vector<std::string>& flags) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Only words longer than two characters count as options, so a bare "--" and "-h" stay
    // positional.
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
      std::string name = word.substr(2);
      const size_t equals = name.find('=');
      // Splits at the first '=', so "--set=NAME=X" gives option "set" with the value "NAME=X".
      if (equals != std::string::npos) {
        const std::string value = name.substr(equals + 1);
        name.resize(equals);
        options_.emplace(name, value);
        ordered_.emplace_back(name, value);
      } else if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
        options_.emplace(name, "");
        ordered_.emplace_back(name, "");
      } else if (i + 1 < words.size()) {
        options_.emplace(name, words[i + 1]);
        ordered_.emplace_back(name, words[++i]);
      } else {
        // Unknown options are reported as such by Allow; a known one lacks its value.
        missing_value_ = name;
        // Recorded with an empty value so Allow still sees the name and can report it as unknown.
        options_.emplace(name, "");
        ordered_.emplace_back(name, "");
      }
    } else {
      positional_.push_back(word);
    }
  }
}

std::string Args::Positional(size_t index, const char* what) const {
  if (index >= positional_.size()) throw UsageError(std::string("missing ") + what);
  return positional_[index];
}

bool Args::Flag(const std::string& name) const {
  // True for any occurrence, including an option that was given a value.
  return options_.count(name) > 0;
}

// For a repeated option use Options; multimap emplace keeps equal keys in insertion order, so
// Options returns them in command-line order.
std::optional<std::string> Args::Option(const std::string& name) const {
  const auto it = options_.find(name);
  if (it == options_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Args::Options(const std::string& name) const {
  std::vector<std::string> values;
  const auto range = options_.equal_range(name);
  for (auto it = range.first; it != range.second; ++it)
    values.push_back(it->second);
  return values;
}

void Args::Allow(const std::vector<std::string>& known) const {
  // Unknown names are checked before the missing value, and in command-line order, so the first
  // unknown option is the one reported.
  for (const auto& [name, value] : ordered_) {
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      throw UsageError("unknown option --" + name);
    }
  }
  if (!missing_value_.empty()) throw UsageError("option --" + missing_value_ + " needs a value");
}

long long ParseInt(const std::string& text, const char* what) {
  // Cleared first so that an ERANGE left by an earlier call is not taken as this overflow.
  errno = 0;
  char* end = nullptr;
  // Base 0 also takes "0x" hexadecimal and leading-zero octal; leading spaces are skipped.
  const long long value = std::strtoll(text.c_str(), &end, 0);
  // Rejects empty text, trailing characters ("12x") and values outside long long.
  if (text.empty() || end == nullptr || *end != '\0' || errno != 0) {
    throw UsageError(std::string("not a number for ") + what + ": " + text);
  }
  return value;
}

int ParseBoundedInt(const std::optional<std::string>& text, int fallback, int low, int high,
                    const char* what) {
  if (!text) return fallback;
  const long long value = ParseInt(*text, what);
  // The range is checked on the long long before narrowing, so "5000000000" is reported as out of
  // range instead of wrapping. For example, --scale 0 against 1..64 gives "--scale must be from 1
  // to 64".
  if (value < low || value > high) {
    throw UsageError(std::string(what) + " must be from " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return static_cast<int>(value);
}

namespace {

// The engine's messages on stderr (ANSI text decoded to UTF-8).
class StderrMessages : public engine::MessageService {
 public:
  // Holds a reference to the Context that owns it, so it never outlives it.
  explicit StderrMessages(Context& context) : context_(context) {}
  void ShowMessage(const std::string& ansi_text) override {
    std::string text = platform::ToUtf8(context_.engine.codepages().ansi(), ansi_text);
    // A message box breaks its lines at a lone carriage return; a terminal would overwrite.
    for (size_t i = 0; i < text.size(); ++i) {
      // "A\rB" becomes "A\nB"; "A\r\nB" is left as is.
      if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) text[i] = '\n';
    }
    std::fprintf(context_.err, "%s\n", text.c_str());
  }
  std::unique_ptr<engine::ProgressView> CreateProgress(const std::string&) override {
    return nullptr;
  }

 private:
  Context& context_;
};

}  // namespace

// engine is declared before messages, so it exists when the service is built from *this. The
// service is installed before StartEngine so that messages shown while starting reach stderr.
Context::Context() : messages(std::make_unique<StderrMessages>(*this)) {
  engine.SetMessageService(messages.get());
  shell::StartEngine(engine);
  // An engine error ends the command the way the program ends: the error text and the detail
  // (here on stderr), and the code as the exit status.
  engine.SetHaltHandler([this](uint16_t code, const std::string& text, const std::string& detail) {
    std::fprintf(err, "%s\n%s\n", text.c_str(), detail.c_str());
    std::fflush(err);
    throw Halt{ExitStatusForCode(code)};
  });
}

shell::ApplicationFolder AppFolder() {
  return shell::FindApplicationFolder(shell::ProgramFolder());
}

int ExitStatusForCode(uint32_t code) {
  // For example, 42 stays 42, while 0 and 300 both give 1, so an engine error never exits as
  // success.
  return (code >= 1 && code <= 255) ? static_cast<int>(code) : 1;
}

int Main(const std::vector<std::string>& args, Context& context) {
  try {
    if (args.empty() || IsHelp(args[0])) {
      // With no arguments the help goes to stderr with status 64; when asked for, it goes to
      // stdout with status 0.
      std::fputs(Usage().c_str(), args.empty() ? context.err : context.out);
      // Where this rotu keeps its files, on stderr: it describes this machine, not the tool.
      const shell::ApplicationFolder app = AppFolder();
      std::fprintf(context.err, "\napplication folder (ROTU.INI, Reportes/): %s (%s)\n",
                   app.folder.c_str(),
                   app.portable ? "portable: the program's folder" : "the user's own folder");
      return args.empty() ? kExitUsage : 0;
    }
    if (args[0] == "--version") {
      std::fprintf(context.out, "rotu %s\n", ROTU_VERSION);
      return 0;
    }
    // rotu CMD --help (anywhere after the command).
    if (std::any_of(args.begin() + 1, args.end(),
                    [](const std::string& w) { return w == "--help" || w == "-h"; })) {
      for (const CommandHelp& help : kHelp) {
        if (args[0] == help.name) {
          std::fprintf(context.out, "usage:\n%s\n%s", help.usage, help.notes);
          return 0;
        }
      }
    }
    for (const Command& command : kCommands) {
      if (args[0] == command.name) {
        // The command gets the words after its name.
        return command.run(std::vector<std::string>(args.begin() + 1, args.end()), context);
      }
    }
    throw UsageError("unknown command: " + args[0]);
  } catch (const UsageError& e) {
    std::fprintf(context.err, "rotu: %s\n(rotu --help lists the commands)\n", e.what());
    return kExitUsage;
  } catch (const Halt& halt) {
    return halt.status;
  } catch (const engine::EVerorError& e) {
    std::fprintf(context.err, "%s\n", e.what());
    return 1;
  } catch (const std::runtime_error& e) {
    // The dataset layer's errors ("Dataset error: ...", a state that does not allow the
    // operation): the text, and failure.
    std::fprintf(context.err, "%s\n", e.what());
    return 1;
  }
}

}  // namespace rotu::cli
