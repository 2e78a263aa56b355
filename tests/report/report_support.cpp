/*
 * Provides the helpers the report tests share. A GoogleTest global environment holds a GUI scope
 * for the whole run, and the in-memory table looks up field names without regard to case. Pages
 * are painted into images at 96 dpi. DecodeImages and PdfWords each build a shell command, with
 * the program's path from FindOnPath, read its standard output through Capture, and then scan the
 * XML or HTML text with plain string searches.
 */
#include "report/report_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "barcode/qt/png_writer.h"

namespace rotu::report::testing {
namespace {

// Painting text needs an application object: one for the whole test run, on the offscreen
// platform.
class GuiEnvironment : public ::testing::Environment {
 public:
  // The scope is created before the first test and destroyed after the last one, so it outlives
  // every test.
  void SetUp() override { gui_ = std::make_unique<barcode::GuiScope>(); }
  void TearDown() override { gui_.reset(); }

 private:
  std::unique_ptr<barcode::GuiScope> gui_;
};

// Registering this during static initialization makes GoogleTest run SetUp before any test;
// GoogleTest owns the environment object.
[[maybe_unused]] ::testing::Environment* const gui_environment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

// Returns the first index whose name matches under toupper, so "price" matches "PRICE", or -1 if
// none does. Names of a different length are skipped without comparing characters.
int MemorySource::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string& f = fields_[i].name;
    if (f.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < f.size(); ++k) {
      same = same && std::toupper(static_cast<unsigned char>(f[k])) ==
                         std::toupper(static_cast<unsigned char>(name[k]));
    }
    if (same) return static_cast<int>(i);
  }
  return -1;
}

QPainter* ImagePages::BeginPage(const PageSetup& page, std::string*) {
  // Treats the page size as millimetres and converts it to pixels at 96 dpi, rounded: 210 mm is
  // 210/25.4*96 ≈ 793.7, which becomes 794.
  QImage image(static_cast<int>(page.width / 25.4 * 96 + 0.5),
               static_cast<int>(page.height / 25.4 * 96 + 0.5), QImage::Format_RGB32);
  image.fill(Qt::white);
  // 3780 dots per metre is about 96 dpi (96/0.0254 ≈ 3779.5), which matches dpi().
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  images_.push_back(image);
  // The painter draws on the copy held in images_. A later push_back may move that copy, so
  // painting must end before the next BeginPage.
  painter_.begin(&images_.back());
  return &painter_;
}

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  // If PATH is unset, the search falls back to /usr/bin:/bin.
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string Capture(const std::string& command) {
  // Only standard output is read, and the exit status from pclose is ignored. An empty string
  // means either the command could not start or it printed nothing.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  pclose(pipe);
  return output;
}

namespace {

// The text between `open` and `close` starting at `from`; `*next` is set past `close`.
std::string Between(const std::string& text, const std::string& open, const std::string& close,
                    size_t from, size_t* next) {
  const size_t a = text.find(open, from);
  // If either marker is missing, the function returns "" and leaves *next unchanged.
  if (a == std::string::npos) return "";
  const size_t b = text.find(close, a + open.size());
  if (b == std::string::npos) return "";
  *next = b + close.size();
  return text.substr(a + open.size(), b - a - open.size());
}

std::string XmlText(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
  for (const auto& [entity, plain] : entities) {
    for (size_t at; (at = text.find(entity)) != std::string::npos;) {
      text.replace(at, std::string(entity).size(), plain);
    }
  }
  return text;
}

double Attribute(const std::string& tag, const std::string& name) {
  const size_t at = tag.find(name + "=\"");
  if (at == std::string::npos) return 0;
  // atof reads the number after name=", so xMin="12.5" gives 12.5; a missing attribute gives 0.
  return std::atof(tag.c_str() + at + name.size() + 2);
}

}  // namespace

std::vector<std::vector<std::string>> DecodeImages(const std::vector<std::string>& files) {
  std::string command = FindOnPath("zbarimg") + " --nodbus --xml -q";
  for (const std::string& f : files)
    command += " '" + f + "'";
  const std::string xml = Capture(command + " 2>/dev/null");
  // <source href='FILE'> <index num='0'> <symbol type='EAN-13' ...><data>...</data></symbol>
  std::vector<std::vector<std::string>> results(files.size());
  size_t at = 0;
  for (;;) {
    const size_t source = xml.find("<source href='", at);
    if (source == std::string::npos) break;
    // 14 is the length of "<source href='".
    const size_t name_end = xml.find('\'', source + 14);
    const std::string file = xml.substr(source + 14, name_end - source - 14);
    const size_t end = xml.find("</source>", name_end);
    const std::string body = xml.substr(name_end, end - name_end);
    // The next source is searched from the closing tag, or from the end of the text if the tag is
    // never closed.
    at = end == std::string::npos ? xml.size() : end;
    std::vector<std::string> symbols;
    for (size_t pos = 0;;) {
      const size_t symbol = body.find("<symbol type='", pos);
      if (symbol == std::string::npos) break;
      const std::string type = body.substr(symbol + 14, body.find('\'', symbol + 14) - symbol - 14);
      size_t next = symbol;
      const std::string data = Between(body, "<data><![CDATA[", "]]></data>", symbol, &next);
      // Each symbol is stored as type:data, for example "EAN-13:8410000000011".
      symbols.push_back(type + ":" + data);
      pos = next;
    }
    for (size_t i = 0; i < files.size(); ++i) {
      // Every entry in files with this name gets the symbols, duplicates included.
      if (files[i] == file) results[i] = symbols;
    }
  }
  return results;
}

std::vector<PdfWord> PdfWords(const std::string& pdf) {
  const std::string html = Capture(FindOnPath("pdftotext") + " -bbox '" + pdf + "' - 2>/dev/null");
  std::vector<PdfWord> words;
  // Each <page tag increments the count, so words on the first page are numbered 1.
  int page = 0;
  for (size_t at = 0; at < html.size();) {
    const size_t tag = html.find('<', at);
    if (tag == std::string::npos) break;
    if (html.compare(tag, 5, "<page") == 0) {
      ++page;
      at = tag + 5;
      continue;
    }
    if (html.compare(tag, 5, "<word") != 0) {
      at = tag + 1;
      continue;
    }
    const size_t close = html.find('>', tag);
    const size_t end = html.find("</word>", close);
    if (close == std::string::npos || end == std::string::npos) break;
    const std::string attrs = html.substr(tag, close - tag);
    PdfWord w;
    w.page = page;
    w.x_min = Attribute(attrs, "xMin");
    w.y_min = Attribute(attrs, "yMin");
    w.x_max = Attribute(attrs, "xMax");
    w.y_max = Attribute(attrs, "yMax");
    w.text = XmlText(html.substr(close + 1, end - close - 1));
    words.push_back(w);
    // 7 is the length of "</word>".
    at = end + 7;
  }
  return words;
}

}  // namespace rotu::report::testing
