// rotu select: fills a label work table exactly as the selection windows do.
#include <cstdio>
#include <sstream>

#include "app/rotu/cli.h"
#include "engine/dataset/tzdbf.h"
#include "platform/paths.h"
#include "selection/article_selection.h"
#include "selection/party_selection.h"
#include "shell/main_window.h"

namespace rotu::cli {
namespace {

// Returns the position of `name` in `names`, which callers use directly as the selection mode
// number, so the list order must match the selection constants. An unknown name throws with every
// choice joined by "|", e.g. "--mode must be code|name".
int ModeIndex(const std::string& name, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  std::string known;
  for (const std::string& n : names)
    known += (known.empty() ? "" : "|") + n;
  throw UsageError("--mode must be " + known);
}

// A bound as typed into its edit: text the code page can hold, no longer than the edit takes.
std::string Bound(Context& context, const Args& args, const char* option, int max_length) {
  const auto value = args.Option(option);
  if (!value) return "";
  // The length limit is measured on the text after ExpressionToAnsi, while the value as typed is
  // what gets returned.
  const std::string ansi = ExpressionToAnsi(context, *value);
  if (static_cast<int>(ansi.size()) > max_length) {
    throw UsageError(std::string("--") + option + " takes at most " + std::to_string(max_length) +
                     " characters in this mode");
  }
  return *value;
}

std::string Copies(const Args& args) {
  const auto copies = args.Option("copies");
  // With no --copies the count is "1". Zero is accepted, and the number goes back as text because
  // the window's cantidad field holds text.
  if (!copies) return "1";
  const long long n = ParseInt(*copies, "--copies");
  if (n < 0 || n > 999) throw UsageError("--copies must be 0 to 999");
  return std::to_string(n);
}

// Links the table as the main window's relinking does; false after its message.
bool Link(shell::MainWindow& main, const std::string& folder, int table) {
  // The folder and table are set before Relink. Success means Relink left tabla_actual at the
  // requested table.
  main.carpeta_datos = platform::FullPath(folder);
  main.tabla_actual = table;
  main.Relink();
  return main.tabla_actual == table;
}

int Report(Context& context, dataset::TTzDbf& work) {
  const int32_t records = work.RecordCount();
  // Prints the work table's record count, singular for exactly one ("1 label record"), and gives
  // exit code 0.
  std::fprintf(context.out, "%d label record%s in %s\n", records, records == 1 ? "" : "s",
               work.DbfFileName().c_str());
  return 0;
}

int SelectArticles(Context& context, const Args& args) {
  args.Allow({"folder", "mode", "from", "to", "stock", "copies", "per-unit", "codes", "scanner"});
  // The mode defaults to "code". Its index is compared with selection::kByList, so these names
  // keep the window's order.
  const int mode = ModeIndex(args.Option("mode").value_or("code"),
                             {"code", "description", "family", "reference", "list"});
  const bool list = mode == selection::kByList;
  // Conflicting options are rejected here, before any window or table is opened.
  if (list && (args.Option("from") || args.Option("to") || args.Option("stock"))) {
    throw UsageError("--from, --to and --stock do not apply to --mode list");
  }
  if (!list && (args.Option("codes") || args.Option("scanner"))) {
    throw UsageError("--codes and --scanner need --mode list");
  }
  if (args.Flag("per-unit") && args.Option("copies")) {
    throw UsageError("--copies and --per-unit exclude each other");
  }
  const auto folder = args.Option("folder");
  if (!folder) throw UsageError("missing --folder DIR");

  // The edit length depends on the mode, so --from and --to are checked only after the mode is
  // known.
  const int max_length = selection::ArticleEditMaxLength(mode);
  const std::string from = Bound(context, args, "from", max_length);
  const std::string to = Bound(context, args, "to", max_length);
  const std::string cantidad = Copies(args);
  int stock = selection::kAllStock;
  // The stock choice reuses ModeIndex: "all", "positive" and "below-min" become 0, 1 and 2.
  if (const auto s = args.Option("stock")) stock = ModeIndex(*s, {"all", "positive", "below-min"});

  shell::MainWindow main(context.engine, AppFolder().folder);
  // Articles link table 1. SelectParty uses 2 for customers and 3 for suppliers.
  if (!Link(main, *folder, 1)) return 1;
  selection::ArticleSelection window(main);
  if (!window.FormCreate()) return 1;
  // The mode is chosen first, and only then are the edits, stock, copies and per-unit fields
  // filled.
  window.seleccionClick(mode);
  window.edit1 = from;
  window.edit2 = to;
  window.Seleccion2 = stock;
  window.cantidad = cantidad;
  window.bexist = args.Flag("per-unit");
  if (const auto codes = args.Option("codes")) {
    std::istringstream in(*codes);
    // The list is split on commas: "A,,B" gives "A", an empty code and "B", and a trailing comma
    // adds nothing.
    for (std::string code; std::getline(in, code, ',');)
      window.AddCode(code);
  }
  if (const auto scanner = args.Option("scanner")) {
    if (!window.ImportScanner(*scanner)) return 1;
  }
  // BitBtn7Click fills the work table. A false result ends the command with exit code 1 and no
  // report.
  if (!window.BitBtn7Click()) return 1;
  return Report(context, main.tables().Get(shell::kArticleLabels));
}

int SelectParty(Context& context, const Args& args, selection::Party party) {
  args.Allow({"folder", "mode", "from", "to", "copies"});
  const int mode = ModeIndex(args.Option("mode").value_or("code"), {"code", "name"});
  const auto folder = args.Option("folder");
  if (!folder) throw UsageError("missing --folder DIR");
  // By code an edit holds at most 7 characters, by name at most 50.
  const int max_length = mode == selection::kPartyByCode ? 7 : 50;
  const std::string from = Bound(context, args, "from", max_length);
  const std::string to = Bound(context, args, "to", max_length);
  const std::string cantidad = Copies(args);

  shell::MainWindow main(context.engine, AppFolder().folder);
  if (!Link(main, *folder, party == selection::Party::kCustomers ? 2 : 3)) return 1;
  selection::PartySelection window(main, party);
  if (!window.FormCreate()) return 1;
  window.seleccionClick(mode);
  window.edit1 = from;
  window.edit2 = to;
  window.cantidad = cantidad;
  if (!window.BitBtn7Click()) return 1;
  // The work table to count comes from the window's settings, which differ between customers and
  // suppliers.
  return Report(context, main.tables().Get(window.settings().work_table));
}

}  // namespace

int RunSelect(const std::vector<std::string>& words, Context& context) {
  const Args args(words, {"per-unit"});
  const std::string what = args.Positional(0, "articles, customers or suppliers");
  // Only the subject word is positional; anything after it is rejected before dispatch.
  if (args.positional().size() > 1) throw UsageError("unexpected argument " + args.positional()[1]);
  if (what == "articles") return SelectArticles(context, args);
  if (what == "customers") return SelectParty(context, args, selection::Party::kCustomers);
  if (what == "suppliers") return SelectParty(context, args, selection::Party::kSuppliers);
  throw UsageError("select what? articles, customers or suppliers, not " + what);
}

}  // namespace rotu::cli
