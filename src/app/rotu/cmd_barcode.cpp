// rotu barcode: draw a barcode to SVG or PNG, or print its modules.
#include <cstdio>
#include <string>
#include <vector>

#include "app/rotu/cli.h"
#include "barcode/modules.h"
#include "barcode/svg.h"
#include "barcode/zbarcode.h"
#include "engine/table/errors.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#if ROTU_RENDERING
#include "barcode/qt/png_writer.h"
#endif

namespace rotu::cli {
namespace {

using barcode::TBarType;
using barcode::TRatio;

struct TypeName {
  const char* name;
  TBarType type;
};

// Names are matched without regard to case by ParseType.
constexpr TypeName kTypes[] = {
    {"code39", barcode::btCode39},      {"code39check", barcode::btCode39wCheck},
    {"ean13", barcode::btEAN13},        {"ean8", barcode::btEAN8},
    {"code128", barcode::btCode128},    {"itf", barcode::btITF},
    {"itfcheck", barcode::btITFwCheck}, {"postnet", barcode::btPostnet},
    {"upca", barcode::btUPCA},
};

TBarType ParseType(const std::string& text) {
  for (const TypeName& entry : kTypes) {
    if (platform::EqualsIgnoreCase(text, entry.name)) return entry.type;
  }
  throw UsageError("unknown barcode type: " + text +
                   " (code39, code39check, ean13, ean8, code128, itf, itfcheck, postnet, upca)");
}

// Only these exact strings are accepted; "3.0" is rejected.
TRatio ParseRatio(const std::string& text) {
  if (text == "2") return barcode::r10to20;
  if (text == "2.5") return barcode::r10to25;
  if (text == "3") return barcode::r10to30;
  throw UsageError("--ratio must be 2, 2.5 or 3");
}

// Data for a terminal: printable ASCII as is, other bytes as \xNN.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    // The backslash itself is doubled, so output stays unambiguous: byte 0xC3 prints as "\xC3" and
    // a backslash as "\\".
    if (byte >= 0x20 && byte < 0x7F && ch != '\\') {
      out += ch;
    } else if (ch == '\\') {
      out += "\\\\";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

// Writes `bytes` to `path` so that a failed write leaves any earlier file as it was. Returns an
// error text, or an empty string on success.
std::string WriteFileReplacing(const std::string& path, const std::string& bytes) {
  const platform::OsError err = platform::ReplaceFileContents(path, bytes);
  // An empty string means success; any other result is the engine's text for the OS error.
  return err == platform::kOk ? "" : engine::ErrorText(err);
}

}  // namespace

int RunBarcode(const std::vector<std::string>& args, Context& context) {
  // "modules" is the only option that takes no value.
  const Args parsed(args, {"modules"});
  parsed.Allow({"type", "text", "prefix", "addon", "ratio", "atom", "height", "svg", "png", "scale",
                "margin", "modules"});
  if (!parsed.positional().empty()) {
    throw UsageError("unexpected argument: " + parsed.positional().front());
  }
  const auto type_name = parsed.Option("type");
  if (!type_name) throw UsageError("--type is needed");
  const auto svg = parsed.Option("svg");
  const auto png = parsed.Option("png");
  const bool modules = parsed.Flag("modules");
  // --modules can be combined with --svg and --png; at least one of the three is needed.
  if (!svg && !png && !modules)
    throw UsageError("say where the barcode goes: --svg, --png or --modules");
  if (parsed.Option("scale") && !png) throw UsageError("--scale applies to --png only");
#if !ROTU_RENDERING
  if (png) throw UsageError("this build of rotu draws no PNG (the build with Qt does); use --svg");
#endif

  barcode::TZBarCode code;
  code.SetBarType(ParseType(*type_name));
  code.SetText(parsed.Option("text").value_or(""));
  code.SetPrefix(parsed.Option("prefix").value_or(""));
  code.SetAddOn(parsed.Option("addon").value_or(""));
  // The ratio is set only when given, so the symbol keeps its own default otherwise.
  if (const auto ratio = parsed.Option("ratio")) code.SetRatio(ParseRatio(*ratio));
  // What the symbology cannot carry is printed as something else (EAN-13 "12A" reads "120..."):
  // say so rather than let a label scan as another code.
  const std::string uncarried =
      barcode::UncarriedCharacters(code.BarType(), code.Prefix() + code.Text() + code.AddOn());
  // Only a warning: the symbol is still drawn and the status stays 0.
  if (!uncarried.empty()) {
    std::fprintf(context.err,
                 "rotu: warning: %s cannot carry \"%s\"; the symbol encodes "
                 "something else in their place\n",
                 type_name->c_str(), Printable(uncarried).c_str());
  }
  // Absent options fall back to the symbol's current atom and height, so TZBarCode's defaults
  // stand.
  code.SetAtom(ParseBoundedInt(parsed.Option("atom"), code.Atom(), 1, barcode::kMaxAtom, "--atom"));
  code.SetHeight(
      ParseBoundedInt(parsed.Option("height"), code.Height(), 1, barcode::kMaxHeight, "--height"));
  barcode::ImageOptions options;
  // Scale is 1 to 64, default 1; margin is 0 up to the maximum height, default 0.
  options.scale = ParseBoundedInt(parsed.Option("scale"), 1, 1, 64, "--scale");
  options.margin = ParseBoundedInt(parsed.Option("margin"), 0, 0, barcode::kMaxHeight, "--margin");
  // The quiet zone takes the background colour; the picture paints its own background.
  if (options.margin > 0) options.background = code.bgColor();

  if (modules) {
    const barcode::SymbolModules description = barcode::DescribeSymbol(
        code.BarType(), code.Prefix(), code.Text(), code.AddOn(), code.Ratio(), code.Atom());
    std::fprintf(context.out, "data: %s\n", Printable(description.data).c_str());
    if (!description.symbols.empty()) {
      std::fprintf(context.out, "symbols:");
      for (uint8_t value : description.symbols)
        std::fprintf(context.out, " %u", value);
      std::fprintf(context.out, "\n");
    }
    std::fprintf(context.out, "unit: %d\n", description.unit);
    std::fprintf(context.out, "modules: %s\n", description.modules.c_str());
  }

  // A failed write is reported and sets status 1, but the other outputs are still attempted.
  int status = 0;
  const auto write = [&](const std::string& path, const std::string& bytes) {
    const std::string failure = WriteFileReplacing(path, bytes);
    if (failure.empty()) return;
    std::fprintf(context.err, "rotu: cannot write %s: %s\n", path.c_str(), failure.c_str());
    status = 1;
  };
  if (svg) write(*svg, barcode::PictureToSvg(code.picture(), options));
#if ROTU_RENDERING
  if (png) {
    barcode::GuiScope gui;
    std::string bytes;
    std::string error;
    // A drawing failure is reported apart from a write failure, and nothing is written to the PNG
    // path.
    if (barcode::PictureToPng(code.picture(), options, &bytes, &error)) {
      write(*png, bytes);
    } else {
      std::fprintf(context.err, "rotu: cannot draw %s: %s\n", png->c_str(), error.c_str());
      status = 1;
    }
  }
#endif
  return status;
}

}  // namespace rotu::cli
