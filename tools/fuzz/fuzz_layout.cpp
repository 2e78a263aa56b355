// Reads arbitrary bytes as a layout file: the reader must refuse what is not a layout with a
// message naming the line, never crash, hang or read outside its input. What it accepts must
// write back as text that reads to the same layout, and the table-name rewriting (with the report
// list's names) must finish on any text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/layout_file.h"
#include "report/rewrite.h"
#include "shell/report_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rotu::report;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Layout layout;
  std::string error;
  if (ParseLayout(text, "fuzz.QRP", &layout, &error)) {
    const std::string written = FormatLayout(layout);
    Layout again;
    if (!ParseLayout(written, "again.QRP", &again, &error) || !(again == layout) ||
        FormatLayout(again) != written) {
      std::abort();
    }
  } else if (error.rfind("fuzz.QRP, line ", 0) != 0) {
    std::abort();
  }
  // Each pass leaves no occurrence of its old name (a later pair may make one again).
  std::string rewritten(text);
  for (const auto& pair : rotu::shell::FilterStatePairs(1, size % 2 == 0)) {
    if (!RewriteText(&rewritten, {pair}, &error)) std::abort();
    if (rewritten.find(pair.first) != std::string::npos) std::abort();
  }
  return 0;
}
