// rotu labels: prints a layout over the tables of a data folder to a PDF, page images or a
// printer, as the report list does. rotu layout: checks layout files.
#include <QPrinter>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/rotu/cli.h"
#include "barcode/qt/png_writer.h"
#include "platform/file.h"
#include "platform/json.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "report/files.h"
#include "report/layout_file.h"
#include "report/page_output.h"
#include "report/printing.h"
#include "report/renderer.h"
#include "report/rewrite.h"
#include "shell/component_registry.h"
#include "shell/pos_tables.h"
#include "shell/report_list.h"

namespace rotu::cli {
namespace {

bool Exists(const std::string& path) {
  return platform::FileExists(path) || platform::DirectoryExists(path);
}

// A layout given by path, or by name alone from the application folder's "Reportes" (a
// user's folder is seeded from the installed sample layouts first, so that rewriting a layout
// never touches the installed ones).
std::string FindLayout(const std::string& given) {
  if (Exists(given) || platform::BaseName(given) != given) {
    return platform::ResolveExistingPath(given);
  }
  const shell::ApplicationFolder app = AppFolder();
  std::string error;
  shell::PrepareApplicationFolder(app, &error);
  const std::string mine = platform::ResolveExistingPath(
      platform::JoinPath(platform::JoinPath(app.folder, "Reportes"), given));
  return Exists(mine) ? mine : given;
}

report::FormatSettings FormatFromEngine(const engine::Engine& e) {
  const engine::DateSettings& d = e.settings.dates;
  report::FormatSettings format;
  format.decimal_separator = d.decimal_separator;
  format.thousands_separator = d.thousands_separator;
  format.date_separator = d.date_separator;
  // The regional short date picture ("dd/MM/yyyy") reads the same in display-format letters.
  format.short_date_format = d.short_date_format;
  return format;
}

// The page against the paper, in millimetres.
std::string PaperWarning(const report::PageSetup& page, const report::PaperCheck& paper) {
  const auto mm = [](double width, double height) {
    return platform::SignificantText(width, 5) + " x " + platform::SignificantText(height, 5) +
           " mm";
  };
  return "the printer " + paper.printer + " has " + paper.paper + " paper (" +
         mm(paper.paper_width, paper.paper_height) + "), not paper of the layout's page (" +
         mm(page.width, page.height) + "): the labels will not fall in their places";
}

}  // namespace

int RunLabels(const std::vector<std::string>& words, Context& context) {
  const Args args(words, {"filtered", "print", "in-place"});
  args.Allow({"folder", "layout", "table", "filtered", "in-place", "independent", "first", "pdf",
              "png", "dpi", "print", "printer"});
  if (!args.positional().empty()) throw UsageError("unexpected argument: " + args.positional()[0]);
  const auto folder = args.Option("folder");
  const auto layout_name = args.Option("layout");
  if (!folder) throw UsageError("--folder DIR (the data folder) is needed");
  if (!layout_name) throw UsageError("--layout FILE.QRP is needed");
  const auto pdf = args.Option("pdf");
  const auto png = args.Option("png");
  const bool print = args.Flag("print");
  if ((pdf ? 1 : 0) + (png ? 1 : 0) + (print ? 1 : 0) != 1) {
    throw UsageError("say where the labels go: --pdf OUT, --png DIR or --print");
  }
  if (args.Option("dpi") && !png) throw UsageError("--dpi applies to --png only");
  if (args.Option("printer") && !print) throw UsageError("--printer applies to --print only");
  const int dpi = ParseBoundedInt(args.Option("dpi"), 300, 36, 2400, "--dpi");
  const auto first = args.Option("first");
  const auto table = args.Option("table");
  const bool filtered = args.Flag("filtered");
  int link = 0;
  if (table) {
    // The linked table as the main window knows it (`tabla_actual`).
    link = shell::LinkOfComponent(*table);
    if (link == shell::kLinkNone) {
      throw UsageError(
          "--table names the linked table: TB_ARTICULOS, TB_CLIENTES, "
          "TB_PROVEEDORES or FICHERO_INDEPENDIENTE");
    }
  }
  const bool pos_table = shell::FindPosLink(link) != nullptr;
  if (filtered && !pos_table) {
    throw UsageError("--filtered needs --table TB_ARTICULOS, TB_CLIENTES or TB_PROVEEDORES");
  }

  std::string error;
  const auto fail = [&](const std::string& what) {
    std::fprintf(context.err, "rotu: %s\n", what.c_str());
    return 1;
  };
  if (!Exists(*folder)) {
    return fail("the data folder " + *folder + " does not exist");
  }
  const std::string path = FindLayout(*layout_name);
  report::Layout layout;
  if (!report::LoadLayoutFile(path, &layout, &error)) return fail(error);
  // The report list points the layout at the linked table, or at its label work table while
  // the selection is on, by rewriting the table names in the file. A print command prints the
  // rewritten text and leaves the user's file as it is, unless --in-place asks for the report
  // list's own behaviour (only a file that reads as a layout is rewritten).
  if (pos_table) {
    const report::RenamePairs pairs = shell::FilterStatePairs(link, filtered);
    if (args.Flag("in-place")) {
      if (!report::RewriteLayoutFile(path, pairs, &error) ||
          !report::LoadLayoutFile(path, &layout, &error)) {
        return fail(error);
      }
    } else {
      std::string text;
      if (!report::ReadWholeFile(path, platform::json::kMaxText, &text, &error) ||
          !report::RewriteText(&text, pairs, &error) ||
          !report::ParseLayout(text, path, &layout, &error)) {
        return fail(error);
      }
    }
  } else if (args.Flag("in-place")) {
    throw UsageError("--in-place applies to --table TB_ARTICULOS, TB_CLIENTES or TB_PROVEEDORES");
  }

  report::RenderOptions options;
  if (first) {
    options.first_label = ParseBoundedInt(first, 1, 1, 1000000, "--first");
  }
  options.format = FormatFromEngine(context.engine);
  options.now = report::CurrentDateTime();
  options.data_folder = *folder;

  barcode::GuiScope gui;
  shell::DataFolderRegistry tables(context.engine, *folder);
  if (const auto independent = args.Option("independent")) tables.SetIndependentFile(*independent);
  report::RenderStats stats;
  std::string target;
  if (print) {
    // The printer as the program's windows print: the whole paper at actual size, the job sent
    // once complete.
    const std::string printer_name = args.Option("printer").value_or("");
    const auto printer = report::OpenPrinter(printer_name, &error);
    if (printer == nullptr) return fail(error);
    target = printer->printerName().toStdString();
    const report::PaperCheck paper = report::CheckPaper(*printer, layout.page);
    if (!paper.matches) {
      std::fprintf(context.err, "rotu: warning: %s\n", PaperWarning(layout.page, paper).c_str());
    }
    report::ReportPages pages(layout, tables, options);
    const auto output = report::MakePrinterOutput(*printer, layout.title);
    if (!pages.Open(&error) ||
        report::PrintPages(pages, *output, {}, nullptr, &error) != report::PrintResult::kPrinted) {
      return fail(error);
    }
    stats.pages = output->pages();
    stats.records = pages.records();
    stats.labels = pages.labels();
  } else {
    std::unique_ptr<report::PageOutput> output;
    if (pdf) {
      output = report::MakePdfOutput(*pdf, layout.title);
      target = *pdf;
    } else {
      if (!Exists(*png)) return fail("the folder " + *png + " does not exist");
      output = report::MakePngOutput(*png, dpi);
      target = *png + "/" + report::PngPageName(1) + ", ...";
    }
    if (!report::RenderReport(layout, tables, *output, options, &stats, &error)) {
      return fail(error);
    }
  }
  if (stats.pages == 0) {
    std::fprintf(context.out, "nothing to print: %s has no records\n",
                 layout.data_set.empty() ? "the report" : layout.data_set.c_str());
    return 0;
  }
  if (layout.labels.enabled) {
    std::fprintf(context.out, "%lld labels of %lld records on %d pages: %s\n",
                 static_cast<long long>(stats.labels), static_cast<long long>(stats.records),
                 stats.pages, target.c_str());
  } else {
    std::fprintf(context.out, "%lld records on %d pages: %s\n",
                 static_cast<long long>(stats.records), stats.pages, target.c_str());
  }
  return 0;
}

int RunLayout(const std::vector<std::string>& words, Context& context) {
  const Args args(words, {"normalize"});
  args.Allow({"normalize"});
  if (args.Positional(0, "check") != "check") throw UsageError("usage: rotu layout check FILE");
  const std::string path = FindLayout(args.Positional(1, "FILE"));
  report::Layout layout;
  std::string error;
  if (!report::LoadLayoutFile(path, &layout, &error)) {
    std::fprintf(context.err, "rotu: %s\n", error.c_str());
    return 1;
  }
  if (args.Flag("normalize") && !report::SaveLayoutFile(path, layout, &error)) {
    std::fprintf(context.err, "rotu: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(context.out, "%s: a %s layout printing from %s, %zu bands\n", path.c_str(),
               layout.labels.enabled ? "label" : "list",
               layout.data_set.empty() ? "no table" : layout.data_set.c_str(), layout.bands.size());
  return 0;
}

}  // namespace rotu::cli
